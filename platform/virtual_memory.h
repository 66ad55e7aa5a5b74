// Address space, memory seen at several addresses, and the faults of writes to protected pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Address space that costs nothing until parts of it are committed.
class ReservedMemory {
 public:
  // None when the system refuses.
  [[nodiscard]] static std::unique_ptr<ReservedMemory> Reserve(size_t size);
  ~ReservedMemory();
  ReservedMemory(const ReservedMemory&) = delete;
  ReservedMemory& operator=(const ReservedMemory&) = delete;

  [[nodiscard]] uint8_t* data() const { return data_; }

 private:
  ReservedMemory(uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t* data_;
  size_t size_;
};

// One stretch of address space: a reserved part, then several writable views of the same zeroed memory, back to back.
class AliasedMemory {
 public:
  // Sizes are multiples of 64 KiB.
  struct Layout {
    size_t reservedSize = 0;
    size_t viewSize = 0;
    size_t viewCount = 0;

    [[nodiscard]] size_t ViewOffset(size_t view) const { return reservedSize + view * viewSize; }
    [[nodiscard]] size_t TotalSize() const { return ViewOffset(viewCount); }
  };

  // None when the system refuses.
  [[nodiscard]] static std::unique_ptr<AliasedMemory> Create(const Layout& layout);
  ~AliasedMemory();
  AliasedMemory(const AliasedMemory&) = delete;
  AliasedMemory& operator=(const AliasedMemory&) = delete;

  [[nodiscard]] uint8_t* data() const { return data_; }

 private:
  AliasedMemory(uint8_t* data, const Layout& layout) : data_(data), layout_(layout) {}

  uint8_t* data_;
  Layout layout_;
};

// Makes whole reserved pages readable and writable. They start zeroed; committing them again keeps their contents.
[[nodiscard]] bool CommitPages(void* address, size_t size);
// For whole pages within one view. They stay readable.
bool SetPagesWritable(void* address, size_t size, bool writable);
// Copies like memcpy, but fails instead of faulting when a page of the source has no access.
[[nodiscard]] bool ReadOwnMemory(const void* source, void* target, size_t size);

// While it lives, hears of every access violation in the process, on the thread that caused it. When the callback
// returns true the access is made again; otherwise the fault takes its ordinary course. At most eight can live at once.
class FaultHandler {
 public:
  using Callback = bool (*)(void* context, const void* address);

  FaultHandler(Callback callback, void* context);
  ~FaultHandler();
  FaultHandler(const FaultHandler&) = delete;
  FaultHandler& operator=(const FaultHandler&) = delete;

 private:
  static void InstallSystemHandler();
  static bool Dispatch(const void* address);

  Callback callback_;
  void* context_;
};

}  // namespace platform
