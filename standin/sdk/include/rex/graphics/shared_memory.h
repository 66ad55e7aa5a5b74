#pragma once

#include <rex/graphics/xenos.h>
#include <rex/memory/memory.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace rex::graphics {

/// Knows which pages of guest physical memory a copy on the host GPU still holds ("valid" pages), by watching them for
/// writes. The derived class owns the copy. Requests come from one thread; invalidations from any.
class SharedMemory {
 public:
  static constexpr uint32_t kSize = xenos::kPhysicalMemorySize;
  static constexpr uint32_t kPageShift = 12;
  static constexpr uint32_t kPageSize = 1u << kPageShift;
  static constexpr uint32_t kPageCount = kSize >> kPageShift;

  /// {guest physical address, length in bytes}
  using Range = std::pair<uint32_t, uint32_t>;
  /// {first page, page count}
  using PageRun = std::pair<uint32_t, uint32_t>;

  /// Fires when a page of its range is invalidated. It starts out fired, and must not outlive the shared memory.
  class RangeWatch {
   public:
    RangeWatch(SharedMemory& memory, uint32_t start, uint32_t length);
    ~RangeWatch();
    RangeWatch(const RangeWatch&) = delete;
    RangeWatch& operator=(const RangeWatch&) = delete;

    [[nodiscard]] uint32_t Start() const { return start_; }
    [[nodiscard]] uint32_t Length() const { return length_; }
    [[nodiscard]] bool Fired() const { return fired_.load(std::memory_order_acquire); }
    void Fire() { fired_.store(true, std::memory_order_release); }
    void Reset() { fired_.store(false); }

   private:
    SharedMemory& memory_;
    const uint32_t start_;
    const uint32_t length_;
    std::atomic<bool> fired_ = true;
  };

  virtual ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  [[nodiscard]] static constexpr bool Contains(uint32_t address, uint64_t length) {
    return address < kSize && length <= kSize - address;
  }

  [[nodiscard]] memory::Memory& Memory() const { return memory_; }
  /// The guest's own bytes, not the copy's.
  [[nodiscard]] uint8_t* GuestBytes(uint32_t address) const { return memory_.physical_membase() + address; }

  /// Brings the copy of the ranges up to date. False, with nothing done, when one leaves physical memory.
  bool RequestRanges(std::span<const Range> ranges);
  bool RequestRange(uint32_t address, uint32_t length);

 protected:
  /// Called under the global critical region, on the thread that caused the invalidation, with its first and last byte.
  using GlobalWatchCallback = void (*)(void* context, uint32_t first, uint32_t last);

  explicit SharedMemory(memory::Memory& memory) : memory_(memory) {}

  /// Starts listening for invalidations.
  void InitializeCommon();
  /// Null removes the watch; once that returns, it is not running.
  void SetGlobalWatch(GlobalWatchCallback callback, void* context);

  /// Marks the pages of the range valid and watches them; call it before reading them. A write invalidates the
  /// neighbours of its page too, to spare them their faults, but never those that are valid as written by the GPU.
  void MakeRangeValid(uint32_t address, uint32_t length, bool writtenByGpu);
  /// Marks just the pages of the range as not valid, and fires the watches over them.
  void InvalidateRange(uint32_t address, uint32_t length);

  /// The requested pages that are not valid, ascending. No lock is held.
  [[nodiscard]] virtual bool UploadRanges(const std::vector<PageRun>& runs) = 0;

 private:
  static constexpr uint32_t kPagesPerWord = 64;
  static constexpr uint32_t kPagesPerBucket = 256;

  struct Pages;

  static Range OnPhysicalMemoryInvalidated(void* context, uint32_t start, uint32_t length, bool exact);
  [[nodiscard]] Pages Widened(Pages pages) const;
  void Invalidate(Pages pages);
  void CollectInvalidRuns(Pages pages);

  memory::Memory& memory_;
  void* callbackHandle_ = nullptr;
  std::vector<Range> sortedRanges_;  // Both are kept for their storage.
  std::vector<PageRun> invalidRuns_;

  // Changed under the global critical region. Requests read `valid_` without it.
  std::array<std::atomic<uint64_t>, kPageCount / kPagesPerWord> valid_{};
  std::bitset<kPageCount> writtenByGpu_;
  std::array<std::vector<RangeWatch*>, kPageCount / kPagesPerBucket> watches_;  // Each in every bucket it touches.
  GlobalWatchCallback globalWatch_ = nullptr;
  void* globalWatchContext_ = nullptr;
};

}  // namespace rex::graphics
