#pragma once

#include <rex/graphics/shared_memory.h>

#include <bitset>
#include <cstdint>
#include <memory>

#include "platform/virtual_memory.h"

namespace lumabridge {

// The CPU's copy of what the mirror holds of the unwatched pages, since comparing is faster than hashing (D110).
// It takes memory only for the pages compared.
class PageCopy {
 public:
  // Without the address space, which is logged, the copy does not exist.
  void Reserve();
  [[nodiscard]] bool Exists() const { return memory_ != nullptr; }
  [[nodiscard]] uint64_t CommittedBytes() const { return committed_.count() * kBlockSize; }

  // Makes room for the page. A failure is logged, and ends the copy for good.
  [[nodiscard]] bool Commit(uint32_t page);
  // True when the mirror holds these bytes; otherwise the copy takes them. Threads may do different pages at once.
  [[nodiscard]] bool CompareAndUpdate(uint32_t page, const uint8_t* bytes) const;
  [[nodiscard]] uint8_t* Bytes(uint32_t page) const { return memory_->data() + size_t{page} * Mirror::kPageSize; }

  // The mirror took the page from the copy, or from somewhere else.
  void MarkUploaded(uint32_t page) { matchesMirror_[page] = true; }
  void Forget(uint32_t page) { matchesMirror_[page] = false; }

 private:
  using Mirror = rex::graphics::SharedMemory;
  static constexpr uint32_t kBlockSize = 64 << 10;

  std::unique_ptr<platform::ReservedMemory> memory_;
  std::bitset<Mirror::kSize / kBlockSize> committed_;
  std::bitset<Mirror::kPageCount> matchesMirror_;
};

}  // namespace lumabridge
