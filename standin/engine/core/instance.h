#pragma once

#include <memory>
#include <span>

#include "standin/engine/core/functions.h"

namespace Diligent::vulkan {

bool HasExtension(std::span<const VkExtensionProperties> extensions, const char* name);

// A Vulkan instance of version 1.1 to 1.3, able to make surfaces where the system has windows.
class Instance : public InstanceFunctions {
 public:
  // Null, with the reason reported, on a machine without a driver.
  static std::unique_ptr<Instance> Create();
  ~Instance();

  VkInstance Handle() const { return handle_; }
  uint32_t ApiVersion() const { return apiVersion_; }
  bool HasSurfaces() const { return hasSurfaces_; }
  std::vector<VkPhysicalDevice> PhysicalDevices() const;
  VkPhysicalDeviceProperties Properties(VkPhysicalDevice device) const;
  GraphicsAdapterInfo Describe(VkPhysicalDevice device) const;

 private:
  Instance() = default;
  void ListenToValidation();

  VkInstance handle_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  uint32_t apiVersion_ = VK_API_VERSION_1_0;
  bool hasSurfaces_ = false;
};

}  // namespace Diligent::vulkan
