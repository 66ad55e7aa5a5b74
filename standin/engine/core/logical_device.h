/*
 * Holds the opened Vulkan device together with a record of what it was granted, for other code to
 * make and destroy objects with. Create builds it in full or returns null, so a caller that has a
 * LogicalDevice can use its handle, functions and Caps at once. Make and Destroy wrap Vulkan's
 * create and destroy calls with the device handle and no custom allocator.
 */
#pragma once

#include "standin/engine/core/instance.h"

namespace Diligent::vulkan {

// What the device was made with.
struct Capabilities {
  // The lower of the GPU's and the instance's version, unlike properties.apiVersion.
  uint32_t apiVersion = 0;
  VkPhysicalDeviceProperties properties{};
  // The bits enabled on the device, not those the GPU offers.
  VkPhysicalDeviceFeatures core{};
  // Outcomes of the negotiation: after it, the settled states are ENABLED or DISABLED.
  DeviceFeatures features;
  DeviceFeaturesVk featuresVk;
  uint32_t queueFamily = 0;
  // Zero if the queue family cannot write timestamps.
  uint32_t timestampBits = 0;
  bool swapChains = false;
  bool pipelineLibraries = false;

  bool DynamicRendering() const { return featuresVk.DynamicRendering == DEVICE_FEATURE_STATE_ENABLED; }
};

// The VkDevice on the chosen adapter, with one queue for graphics, compute and presentation.
class LogicalDevice : public DeviceFunctions {
 public:
  // Null, with the reason reported.
  static std::unique_ptr<LogicalDevice> Create(const EngineVkCreateInfo& info);
  ~LogicalDevice();

  const Instance& GetInstance() const { return *instance_; }
  VkPhysicalDevice Physical() const { return physical_; }
  VkDevice Handle() const { return handle_; }
  const Capabilities& Caps() const { return caps_; }
  const VkPhysicalDeviceLimits& Limits() const { return caps_.properties.limits; }
  // With optimal tiling.
  VkFormatFeatureFlags FormatFeatures(VkFormat format) const;

  // A new object from one of the vkCreate functions; null, reported as `what`, on failure.
  template <class Object, class Info>
  Object Make(VkResult(VKAPI_PTR* create)(VkDevice, const Info*, const VkAllocationCallbacks*, Object*),
              const Info& info, const char* what) const {
    // Object and Info are deduced from the function pointer, so a create function paired with the
    // wrong info structure does not compile.
    Object object = VK_NULL_HANDLE;
    return Check(create(handle_, &info, nullptr, &object), what) ? object : VK_NULL_HANDLE;
  }

  // The overload is chosen by handle type, and Vulkan ignores a null handle here. The caller has
  // to make sure that the GPU no longer uses the object.
  void Destroy(VkDescriptorPool object) const { vkDestroyDescriptorPool(handle_, object, nullptr); }
  void Destroy(VkDescriptorSetLayout object) const { vkDestroyDescriptorSetLayout(handle_, object, nullptr); }
  void Destroy(VkDescriptorUpdateTemplate object) const { vkDestroyDescriptorUpdateTemplate(handle_, object, nullptr); }
  void Destroy(VkFramebuffer object) const { vkDestroyFramebuffer(handle_, object, nullptr); }
  void Destroy(VkImageView object) const { vkDestroyImageView(handle_, object, nullptr); }
  void Destroy(VkPipeline object) const { vkDestroyPipeline(handle_, object, nullptr); }
  void Destroy(VkPipelineCache object) const { vkDestroyPipelineCache(handle_, object, nullptr); }
  void Destroy(VkPipelineLayout object) const { vkDestroyPipelineLayout(handle_, object, nullptr); }
  void Destroy(VkQueryPool object) const { vkDestroyQueryPool(handle_, object, nullptr); }
  void Destroy(VkSampler object) const { vkDestroySampler(handle_, object, nullptr); }
  void Destroy(VkSemaphore object) const { vkDestroySemaphore(handle_, object, nullptr); }

 private:
  LogicalDevice() = default;
  static bool Check(VkResult result, const char* what);
  bool ChooseAdapter(uint32_t adapterId);
  bool ChooseQueueFamily();
  bool Open(const EngineVkCreateInfo& info);
  void LoadFunctions();

  // Outlives the device, which the destructor's body destroys before the members go.
  std::unique_ptr<Instance> instance_;
  VkPhysicalDevice physical_ = VK_NULL_HANDLE;
  VkDevice handle_ = VK_NULL_HANDLE;
  Capabilities caps_;
};

}  // namespace Diligent::vulkan
