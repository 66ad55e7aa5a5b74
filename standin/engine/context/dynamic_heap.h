#pragma once

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

// Hands out the device's dynamic heap as a ring of pages; a frame's pages come back when the GPU has finished it.
class DynamicHeap {
 public:
  // The page size divides the heap's, and both are powers of two.
  DynamicHeap(Gpu& gpu, uint32_t pageSize);

  // An offset in the heap. None, reported once, when this frame alone has used it all.
  std::optional<uint32_t> Allocate(uint64_t size) {
    size = AlignUp(size, alignment_);
    if (size > reservedEnd_ - next_ && !Reserve(size)) return std::nullopt;
    return static_cast<uint32_t>(std::exchange(next_, next_ + size) & (capacity_ - 1));
  }

  // After the frame's last submission.
  void FinishFrame();

 private:
  bool Reserve(uint64_t size);

  Queue& queue_;
  const uint64_t capacity_;
  const uint64_t pageSize_;
  const uint64_t alignment_;
  // Positions only grow; a position's offset is its remainder by the capacity.
  uint64_t oldestInUse_ = 0;
  uint64_t next_ = 0;
  uint64_t reservedEnd_ = 0;
  InFlight<uint64_t> frameEnds_;
  bool reportedFull_ = false;
};

}  // namespace Diligent::vulkan
