/*
 * Tracks, page by page, which parts of guest physical memory have a current copy for the GPU. A
 * request gathers the pages whose valid bit is clear into runs and hands them to UploadRanges.
 * MakeRangeValid sets the bits and asks for access callbacks; a reported write then clears the
 * bits and fires the watches it overlaps. Watches refer back to the shared memory when they are
 * destroyed, so they must go before it does.
 */
#include <rex/graphics/shared_memory.h>
#include <rex/thread.h>

#include <algorithm>
#include <bit>

namespace rex::graphics {
namespace {

// A write invalidates the aligned group of this many pages around it.
constexpr uint32_t kPagesPerFault = 16;

}  // namespace

// The pages from `first` up to `end`.
struct SharedMemory::Pages {
  uint32_t first = 0;
  uint32_t end = 0;

  // Those that the range touches within physical memory.
  static Pages Of(uint32_t address, uint32_t length) {
    if (address >= kSize || length == 0) return {};
    // Cutting the length to what lies below kSize keeps the sum from overflowing. The end is taken
    // from the last byte: with 4096-byte pages, address 0x1FFF and length 2 reach byte 0x2000,
    // which gives pages 1 up to 3.
    return {address >> kPageShift, ((address + std::min(length, kSize - address) - 1) >> kPageShift) + 1};
  }

  bool Empty() const { return first >= end; }
  bool Overlaps(Pages other) const { return first < other.end && other.first < end; }
  Range Bytes() const { return {first << kPageShift, (end - first) << kPageShift}; }

  template <typename Visit>
  void ForEachGroup(uint32_t groupPages, Visit visit) const {
    // An end of 0 would wrap in `end - 1`. With groups of 16, pages 15 up to 17 visit groups 0 and
    // 1, but pages 15 up to 16 only group 0.
    if (Empty()) return;
    for (uint32_t group = first / groupPages; group <= (end - 1) / groupPages; ++group) visit(group);
  }

  // Calls `visit(word, mask)` for the bit words of the pages.
  template <typename Visit>
  void ForEachWord(Visit visit) const {
    ForEachGroup(kPagesPerWord, [&](uint32_t word) {
      const uint32_t wordFirst = word * kPagesPerWord;
      uint64_t mask = ~uint64_t{0};
      // With 64 pages to a word, pages 70 up to 130 give word 1 a mask without its low 6 bits and
      // word 2 a mask of 3.
      if (first > wordFirst) mask <<= first - wordFirst;
      if (end < wordFirst + kPagesPerWord) mask &= (uint64_t{1} << (end - wordFirst)) - 1;
      visit(word, mask);
    });
  }
};

// An empty range enters no bucket, so no invalidation fires it. The destructor works out the
// buckets again from the same start and length, so these must stay as they were.
SharedMemory::RangeWatch::RangeWatch(SharedMemory& memory, uint32_t start, uint32_t length)
    : memory_(memory), start_(start), length_(length) {
  const auto lock = thread::AcquireGlobalLock();
  Pages::Of(start_, length_).ForEachGroup(kPagesPerBucket, [&](uint32_t bucket) {
    memory_.watches_[bucket].push_back(this);
  });
}

SharedMemory::RangeWatch::~RangeWatch() {
  const auto lock = thread::AcquireGlobalLock();
  Pages::Of(start_, length_).ForEachGroup(kPagesPerBucket, [&](uint32_t bucket) {
    std::erase(memory_.watches_[bucket], this);
  });
}

SharedMemory::~SharedMemory() {
  if (callbackHandle_) memory_.UnregisterPhysicalMemoryInvalidationCallback(callbackHandle_);
}

void SharedMemory::InitializeCommon() {
  callbackHandle_ = memory_.RegisterPhysicalMemoryInvalidationCallback(OnPhysicalMemoryInvalidated, this);
}

void SharedMemory::SetGlobalWatch(GlobalWatchCallback callback, void* context) {
  // Callback and context change under one lock, so InvalidateRange can't pair a new one with an
  // old one. A null callback turns the watch off.
  const auto lock = thread::AcquireGlobalLock();
  globalWatch_ = callback;
  globalWatchContext_ = context;
}

bool SharedMemory::RequestRange(uint32_t address, uint32_t length) {
  if (length != 0 && !Contains(address, length)) return false;
  invalidRuns_.clear();
  CollectInvalidRuns(Pages::Of(address, length));
  return invalidRuns_.empty() || UploadRanges(invalidRuns_);
}

bool SharedMemory::RequestRanges(std::span<const Range> ranges) {
  sortedRanges_.assign(ranges.begin(), ranges.end());
  std::ranges::sort(sortedRanges_);
  invalidRuns_.clear();
  uint32_t collectedEnd = 0;
  for (const auto& [address, length] : sortedRanges_) {
    if (length != 0 && !Contains(address, length)) return false;
    const Pages pages = Pages::Of(address, length);
    // Clipping to what is already collected keeps a page from being uploaded twice. After pages 2
    // up to 5, a range of 4 up to 8 adds only 5 up to 8, and one that lies inside adds nothing.
    CollectInvalidRuns({std::max(pages.first, collectedEnd), pages.end});
    collectedEnd = std::max(collectedEnd, pages.end);
  }
  return invalidRuns_.empty() || UploadRanges(invalidRuns_);
}

void SharedMemory::CollectInvalidRuns(Pages pages) {
  pages.ForEachWord([&](uint32_t word, uint64_t mask) {
    for (uint64_t invalid = ~valid_[word].load() & mask; invalid != 0; invalid &= invalid - 1) {
      const uint32_t page = word * kPagesPerWord + static_cast<uint32_t>(std::countr_zero(invalid));
      // Pages must arrive in ascending order for runs to join, also across words. Invalid pages 3,
      // 4 and 6 become the runs (3, 2) and (6, 1), each a first page and a count.
      if (invalidRuns_.empty() || invalidRuns_.back().first + invalidRuns_.back().second != page) {
        invalidRuns_.emplace_back(page, 0);
      }
      ++invalidRuns_.back().second;
    }
  });
}

void SharedMemory::MakeRangeValid(uint32_t address, uint32_t length, bool writtenByGpu) {
  const Pages pages = Pages::Of(address, length);
  if (pages.Empty()) return;
  const auto lock = thread::AcquireGlobalLock();
  pages.ForEachWord([&](uint32_t word, uint64_t mask) { valid_[word] |= mask; });
  for (uint32_t page = pages.first; page < pages.end; ++page) writtenByGpu_[page] = writtenByGpu;
  const auto [start, bytes] = pages.Bytes();
  memory_.EnablePhysicalMemoryAccessCallbacks(start, bytes);
}

void SharedMemory::InvalidateRange(uint32_t address, uint32_t length) {
  const auto lock = thread::AcquireGlobalLock();
  Invalidate(Pages::Of(address, length));
}

// Returns the range that was really invalidated, which can be wider than the one reported unless
// `exact` is set.
SharedMemory::Range SharedMemory::OnPhysicalMemoryInvalidated(void* context, uint32_t start, uint32_t length,
                                                              bool exact) {
  auto& self = *static_cast<SharedMemory*>(context);
  Pages pages = Pages::Of(start, length);
  if (!exact) pages = self.Widened(pages);
  self.Invalidate(pages);
  return pages.Bytes();
}

// Stops at a page the GPU wrote, since invalidating it would let a later request upload over the
// GPU's data. A write to page 21 widens to 16 up to 32, but to 19 up to 32 if the GPU wrote page
// 18.
SharedMemory::Pages SharedMemory::Widened(Pages pages) const {
  while (pages.first % kPagesPerFault != 0 && !writtenByGpu_[pages.first - 1]) --pages.first;
  while (pages.end % kPagesPerFault != 0 && !writtenByGpu_[pages.end]) ++pages.end;
  return pages;
}

void SharedMemory::Invalidate(Pages pages) {
  if (pages.Empty()) return;
  pages.ForEachWord([&](uint32_t word, uint64_t mask) { valid_[word] &= ~mask; });
  for (uint32_t page = pages.first; page < pages.end; ++page) writtenByGpu_[page] = false;
  pages.ForEachGroup(kPagesPerBucket, [&](uint32_t bucket) {
    // A watch that spans several buckets can fire more than once here. Fire must not create or
    // destroy watches, as that would change the list during the loop.
    for (RangeWatch* watch : watches_[bucket]) {
      if (pages.Overlaps(Pages::Of(watch->Start(), watch->Length()))) watch->Fire();
    }
  });
  const auto [start, bytes] = pages.Bytes();
  // The global watch gets the last address itself, not the one after it.
  if (globalWatch_) globalWatch_(globalWatchContext_, start, start + bytes - 1);
}

}  // namespace rex::graphics
