/*
 * Keeps a CPU copy of guest pages in reserved address space that gains real memory block by block
 * as pages are compared. Losing that memory leaves Exists() false.
 */
#include "lumabridge/src/resources/page_copy.h"

#include <rex/logging.h>

#include <cstring>

namespace lumabridge {

void PageCopy::Reserve() {
  memory_ = platform::ReservedMemory::Reserve(Mirror::kSize);
  if (memory_) return;
  rex::LogWarning("[lumabridge] could not reserve {} MB for the unwatched pages' copy: they are compared by hash",
                  Mirror::kSize >> 20);
}

bool PageCopy::Commit(uint32_t page) {
  // Commits whole 64 KB blocks, so one page's call also makes room for its neighbours in the
  // block.
  const size_t block = page / (kBlockSize / Mirror::kPageSize);
  if (committed_[block]) return true;
  if (platform::CommitPages(memory_->data() + block * kBlockSize, kBlockSize)) {
    committed_[block] = true;
    return true;
  }
  rex::LogWarning(
      "[lumabridge] could not commit memory for the unwatched pages' copy: they are compared by hash from now on");
  memory_.reset();
  committed_.reset();
  matchesMirror_.reset();
  return false;
}

bool PageCopy::CompareAndUpdate(uint32_t page, const uint8_t* bytes) const {
  // The flag is only read here: setting bits of one bitset from several threads would race, even
  // for different pages.
  if (matchesMirror_[page] && std::memcmp(Bytes(page), bytes, Mirror::kPageSize) == 0) return true;
  std::memcpy(Bytes(page), bytes, Mirror::kPageSize);
  return false;
}

}  // namespace lumabridge
