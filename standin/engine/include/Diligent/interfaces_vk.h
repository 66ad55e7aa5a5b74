// The Vulkan side of the engine's objects, reached with QueryInterface. The one header that includes Vulkan's.
#pragma once

#include <Diligent/device_context.h>
#include <Diligent/engine_factory_vk.h>

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan_core.h>

namespace Diligent {

// Since the device was made.
struct PipelineLibraryStats {
  uint32_t PartsCreated = 0;
  uint32_t PartsReused = 0;
  uint32_t Linked = 0;
  uint32_t Replaced = 0;
  uint32_t MadeWhole = 0;  // For want of parts.
};

// In bytes; a page is one allocation from the driver.
struct MemoryStatsVk {
  uint64_t DeviceUsed = 0;
  uint64_t DeviceAllocated = 0;
  uint32_t DevicePages = 0;
  uint64_t HostVisibleUsed = 0;
  uint64_t HostVisibleAllocated = 0;
};

class IRenderDeviceVk : public IRenderDevice {
 public:
  virtual VkInstance GetVkInstance() const = 0;
  virtual VkPhysicalDevice GetVkPhysicalDevice() const = 0;
  virtual VkDevice GetVkDevice() const = 0;
  virtual const DeviceFeaturesVk& GetDeviceFeaturesVk() const = 0;
  virtual PipelineLibraryStats GetPipelineLibraryStats() const = 0;
  virtual MemoryStatsVk GetMemoryStats() const = 0;
};

class IDeviceContextVk : public IDeviceContext {
 public:
  // Outside any render pass, after the transitions asked for so far. The context binds its own state again afterwards.
  virtual VkCommandBuffer GetVkCommandBuffer() = 0;
};

class ITextureVk : public ITexture {
 public:
  virtual VkImage GetVkImage() const = 0;
};

class ISwapChainVk : public ISwapChain {
 public:
  // The first that the window offers is used from after the next Present on, else FIFO. Without any: mailbox, then
  // immediate.
  virtual void SetPreferredPresentModes(const VkPresentModeKHR* modes, uint32_t count) = 0;
  virtual VkPresentModeKHR GetPresentMode() const = 0;
};

}  // namespace Diligent
