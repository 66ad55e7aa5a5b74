#pragma once

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

// Memory for the bytes of buffer and texture updates on their way to the GPU. It grows with a burst and shrinks after.
class UploadHeap {
 public:
  struct Space {
    VkBuffer buffer;
    uint64_t offset;
    std::byte* bytes;
  };

  explicit UploadHeap(Gpu& gpu) : gpu_(gpu) {}

  // For the commands now being recorded. None when there is no memory.
  std::optional<Space> Allocate(uint64_t size);
  void FinishFrame();

 private:
  Owned<BufferMemory> MakePage(uint64_t size);

  Gpu& gpu_;
  Owned<BufferMemory> page_;
  uint64_t used_ = 0;
  InFlight<Owned<BufferMemory>> fullPages_;
  size_t pageCount_ = 0;
};

}  // namespace Diligent::vulkan
