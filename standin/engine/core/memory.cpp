/*
 * Gives out buffers and images with memory bound to them, by way of Vulkan Memory Allocator, whose
 * implementation is compiled here. MemoryUse decides where the memory lies and whether the CPU
 * sees it. What is made here has to be destroyed here, before the Allocator itself and once the
 * GPU is done with it.
 */
#include "standin/engine/core/memory.h"

#define VMA_IMPLEMENTATION
// With static linking off and dynamic on, the library fetches its Vulkan functions through the two
// lookup functions given in the constructor. These macros have to stand before the include to take
// effect.
#define VMA_STATIC_VULKAN_FUNCTIONS 0
#define VMA_DYNAMIC_VULKAN_FUNCTIONS 1
#define VMA_STATS_STRING_ENABLED 0
// Agrees with the vulkanApiVersion given in the constructor.
#define VMA_VULKAN_VERSION 1001000
#include <fmt/format.h>
#include <vk_mem_alloc.h>

#include "platform/vulkan.h"
#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

// 64 << 20 is 67,108,864 bytes, or 64 MiB: the block size the library prefers on large heaps.
constexpr VkDeviceSize kPageSize = 64 << 20;

// Memory for the CPU stays mapped for its whole life and is coherent, so no flush or invalidate is
// needed. Sequential write access may yield uncached memory that is slow to read, so CpuReads asks
// for random access instead.
VmaAllocationCreateInfo AllocationFor(MemoryUse use) {
  if (use == MemoryUse::Gpu) return {.usage = VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE};
  const VmaAllocationCreateFlags access = use == MemoryUse::CpuWrites
                                              ? VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT
                                              : VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT;
  return {.flags = access | VMA_ALLOCATION_CREATE_MAPPED_BIT,
          .usage = VMA_MEMORY_USAGE_AUTO_PREFER_HOST,
          .requiredFlags = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT};
}

bool Allocated(VkResult result, const char* name) {
  // Tests for success first, so that the message is formatted only when something went wrong.
  return result == VK_SUCCESS || Succeeded(result, fmt::format("allocating '{}'", name).c_str());
}

}  // namespace

Allocator::Allocator(const LogicalDevice& vk) {
  const VmaVulkanFunctions functions{.vkGetInstanceProcAddr = platform::VulkanEntryPoint(),
                                     .vkGetDeviceProcAddr = vk.GetInstance().vkGetDeviceProcAddr};
  const VmaAllocatorCreateInfo info{.physicalDevice = vk.Physical(),
                                    .device = vk.Handle(),
                                    .preferredLargeHeapBlockSize = kPageSize,
                                    .pVulkanFunctions = &functions,
                                    .instance = vk.GetInstance().Handle(),
                                    .vulkanApiVersion = VK_API_VERSION_1_1};
  // On failure allocator_ stays null, and MakeBuffer then returns empty memory.
  Succeeded(vmaCreateAllocator(&info, &allocator_), "creating the memory allocator");
}

Allocator::~Allocator() { vmaDestroyAllocator(allocator_); }

BufferMemory Allocator::MakeBuffer(const char* name, uint64_t size, VkBufferUsageFlags usage, MemoryUse use) {
  const VkBufferCreateInfo info{.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO, .size = size, .usage = usage};
  const VmaAllocationCreateInfo wanted = AllocationFor(use);
  BufferMemory memory;
  VmaAllocationInfo made;
  if (!allocator_ ||
      !Allocated(vmaCreateBuffer(allocator_, &info, &wanted, &memory.buffer, &memory.allocation, &made), name)) {
    return {};
  }
  // Null for MemoryUse::Gpu, which does not ask for a mapping.
  memory.mapped = static_cast<std::byte*>(made.pMappedData);
  return memory;
}

ImageMemory Allocator::MakeImage(const char* name, const VkImageCreateInfo& info) {
  const VmaAllocationCreateInfo wanted = AllocationFor(MemoryUse::Gpu);
  ImageMemory memory;
  // No allocation details are requested, as images are not mapped.
  const VkResult result = vmaCreateImage(allocator_, &info, &wanted, &memory.image, &memory.allocation, nullptr);
  return Allocated(result, name) ? memory : ImageMemory{};
}

// The library accepts null handles, so empty memory from a failed MakeBuffer may be passed too.
void Allocator::Destroy(const BufferMemory& memory) { vmaDestroyBuffer(allocator_, memory.buffer, memory.allocation); }

void Allocator::Destroy(const ImageMemory& memory) { vmaDestroyImage(allocator_, memory.image, memory.allocation); }

MemoryStatsVk Allocator::Stats() const {
  const VkPhysicalDeviceMemoryProperties* properties = nullptr;
  vmaGetMemoryProperties(allocator_, &properties);
  VmaTotalStatistics total;
  // Walks through the allocator's blocks, so it is better suited to occasional diagnostics than to
  // a hot path.
  vmaCalculateStatistics(allocator_, &total);

  MemoryStatsVk stats;
  for (uint32_t type = 0; type < properties->memoryTypeCount; ++type) {
    const VmaStatistics& each = total.memoryType[type].statistics;
    const VkMemoryPropertyFlags flags = properties->memoryTypes[type].propertyFlags;
    // A memory type can be both device local and host visible and then counts in both groups. A 64
    // MiB block of such a type with 10 MiB in use adds 64 and 10 to each, so the groups must not
    // be summed.
    if (flags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) {
      stats.DeviceUsed += each.allocationBytes;
      stats.DeviceAllocated += each.blockBytes;
      stats.DevicePages += each.blockCount;
    }
    if (flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
      stats.HostVisibleUsed += each.allocationBytes;
      stats.HostVisibleAllocated += each.blockBytes;
    }
  }
  return stats;
}

}  // namespace Diligent::vulkan
