// Buffers and images with their memory, from Vulkan Memory Allocator. For any thread.
#pragma once

#include <cstddef>

#include "standin/engine/core/logical_device.h"

struct VmaAllocator_T;
struct VmaAllocation_T;

namespace Diligent::vulkan {

enum class MemoryUse { Gpu, CpuWrites, CpuReads };

struct BufferMemory {
  VkBuffer buffer = VK_NULL_HANDLE;
  VmaAllocation_T* allocation = nullptr;
  std::byte* mapped = nullptr;  // For good and coherent, unless the use is Gpu.

  explicit operator bool() const { return buffer != VK_NULL_HANDLE; }
};

struct ImageMemory {
  VkImage image = VK_NULL_HANDLE;
  VmaAllocation_T* allocation = nullptr;

  explicit operator bool() const { return image != VK_NULL_HANDLE; }
};

class Allocator {
 public:
  explicit Allocator(const LogicalDevice& vk);
  ~Allocator();

  // Empty, with the reason reported under `name`, on failure.
  BufferMemory MakeBuffer(const char* name, uint64_t size, VkBufferUsageFlags usage, MemoryUse use);
  ImageMemory MakeImage(const char* name, const VkImageCreateInfo& info);
  void Destroy(const BufferMemory& memory);
  void Destroy(const ImageMemory& memory);

  MemoryStatsVk Stats() const;

 private:
  VmaAllocator_T* allocator_ = nullptr;
};

}  // namespace Diligent::vulkan
