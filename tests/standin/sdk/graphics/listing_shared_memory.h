/*
 * Accepts upload requests without moving any data: UploadRanges marks the pages valid at once and
 * keeps their runs until a test takes them.
 */
#pragma once

#include <rex/graphics/shared_memory.h>

#include <utility>
#include <vector>

namespace test {

// A shared memory that notes what it is asked to upload.
class ListingSharedMemory final : public rex::graphics::SharedMemory {
 public:
  explicit ListingSharedMemory(rex::memory::Memory& memory) : SharedMemory(memory) { InitializeCommon(); }

  using SharedMemory::MakeRangeValid;
  // Taking empties the list, so each call shows just the requests since the last one.
  std::vector<PageRun> TakeUploads() { return std::exchange(uploads_, {}); }

 private:
  bool UploadRanges(const std::vector<PageRun>& runs) override {
    for (const auto& [first, count] : runs) MakeRangeValid(first << kPageShift, count << kPageShift, false);
    uploads_.insert(uploads_.end(), runs.begin(), runs.end());
    return true;
  }

  std::vector<PageRun> uploads_;
};

}  // namespace test
