#pragma once

#include <vector>

#include "standin/engine/core/logical_device.h"

namespace Diligent::vulkan {

class Buffer;
class Texture;

VkImageLayout LayoutOf(RESOURCE_STATE state);

// Gathers state changes into one pipeline barrier, to be recorded before the next command. A resource's recorded
// state changes at once. Asking for a writing state that a resource is in already orders the two writes.
class Barriers {
 public:
  void Require(Texture& texture, RESOURCE_STATE state);
  void Require(Buffer& buffer, RESOURCE_STATE state);
  // After a copy into memory that the CPU will read.
  void RequireHostRead();

  bool Empty() const { return sourceStages_ == 0; }
  // Outside a render pass.
  void Record(const LogicalDevice& vk, VkCommandBuffer commands);

 private:
  VkPipelineStageFlags sourceStages_ = 0;
  VkPipelineStageFlags targetStages_ = 0;
  VkMemoryBarrier memory_{.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  std::vector<VkImageMemoryBarrier> images_;
};

}  // namespace Diligent::vulkan
