/*
 * Picks a GPU and a queue family, settles which features to use, and opens the VkDevice. Each step
 * of Create leaves its result in physical_ or caps_ for the next: the adapter gives the API
 * version, the queue family gives the timestamp bits, and Open needs both to negotiate features.
 * Negotiation compares what the application requests with what the GPU offers, and writes the
 * outcome both to caps_ and to the structure chain handed to vkCreateDevice. The device functions
 * are loaded last, once there is a handle to load them from.
 */
#include "standin/engine/core/logical_device.h"

#include <fmt/format.h>

#include <algorithm>

#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

// Taken wherever the device has them. Shaders compute addresses from the game's data, hence the robust access.
constexpr VkBool32 VkPhysicalDeviceFeatures::*kUnrequestedFeatures[] = {
    &VkPhysicalDeviceFeatures::robustBufferAccess,
    &VkPhysicalDeviceFeatures::fullDrawIndexUint32,
    &VkPhysicalDeviceFeatures::sampleRateShading,
    &VkPhysicalDeviceFeatures::largePoints,
    &VkPhysicalDeviceFeatures::samplerAnisotropy,
    &VkPhysicalDeviceFeatures::vertexPipelineStoresAndAtomics,
    &VkPhysicalDeviceFeatures::fragmentStoresAndAtomics,
    &VkPhysicalDeviceFeatures::shaderImageGatherExtended,
    &VkPhysicalDeviceFeatures::shaderStorageImageExtendedFormats,
    &VkPhysicalDeviceFeatures::shaderStorageImageReadWithoutFormat,
    &VkPhysicalDeviceFeatures::shaderStorageImageWriteWithoutFormat,
    &VkPhysicalDeviceFeatures::shaderClipDistance,
    &VkPhysicalDeviceFeatures::shaderCullDistance,
    &VkPhysicalDeviceFeatures::shaderInt16,
};

// Ties a request of the engine's interface to the Vulkan bit that answers it. The member pointers
// let one loop read the request, test the offer and write both outcomes.
struct CoreFeature {
  const char* name;
  DEVICE_FEATURE_STATE DeviceFeatures::*state;
  VkBool32 VkPhysicalDeviceFeatures::*bit;
};

// The names complete the sentence "the GPU has no ..." in Settle's error message. A new row is
// enough to negotiate another core feature.
constexpr CoreFeature kCoreFeatures[] = {
    {"wireframe fill", &DeviceFeatures::WireframeFill, &VkPhysicalDeviceFeatures::fillModeNonSolid},
    {"occlusion queries", &DeviceFeatures::OcclusionQueries, &VkPhysicalDeviceFeatures::occlusionQueryPrecise},
    {"depth bias clamp", &DeviceFeatures::DepthBiasClamp, &VkPhysicalDeviceFeatures::depthBiasClamp},
    {"depth clamp", &DeviceFeatures::DepthClamp, &VkPhysicalDeviceFeatures::depthClamp},
    {"independent blend", &DeviceFeatures::IndependentBlend, &VkPhysicalDeviceFeatures::independentBlend},
    {"BC textures", &DeviceFeatures::TextureCompressionBC, &VkPhysicalDeviceFeatures::textureCompressionBC},
};

// Vulkan's feature structures, chained for a query and then again for the creation.
struct FeatureChain {
  // Once linked, this structure holds addresses of its own members, so a copy of the whole chain
  // would point back into the original.
  VkPhysicalDeviceFeatures2 head{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  VkPhysicalDeviceShaderFloat16Int8Features float16{.sType =
                                                        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_FLOAT16_INT8_FEATURES};
  // Part of Vulkan 1.1, the lowest version accepted, so Open can link it into the query without a
  // check.
  VkPhysicalDevice16BitStorageFeatures storage16{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_16BIT_STORAGE_FEATURES};
  VkPhysicalDeviceDynamicRenderingFeatures rendering{.sType =
                                                         VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES};

  // Inserts at the front and keeps what was there behind it. Linking storage16 and then float16
  // gives head, float16, storage16. Linking the same structure twice would close the chain into a
  // loop.
  template <class Structure>
  void Link(Structure& structure) {
    structure.pNext = std::exchange(head.pNext, &structure);
  }
};

// Answers feature requests, and notes whether a required one had to be refused.
class Negotiation {
 public:
  // A request that is neither ENABLED nor DISABLED is a wish: granted if supported, otherwise
  // turned off without an error. An ENABLED request without support is reported and the outcome
  // set to DISABLED. The failure is remembered rather than returned, so that one run reports all
  // the missing features.
  bool Settle(const char* name, DEVICE_FEATURE_STATE request, bool supported, DEVICE_FEATURE_STATE& outcome) {
    if (request == DEVICE_FEATURE_STATE_ENABLED && !supported) {
      ReportError(fmt::format("the GPU has no {}", name));
      failed_ = true;
    }
    const bool enabled = supported && request != DEVICE_FEATURE_STATE_DISABLED;
    outcome = enabled ? DEVICE_FEATURE_STATE_ENABLED : DEVICE_FEATURE_STATE_DISABLED;
    return enabled;
  }

  bool Failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// Fills `enabled` and the features of `caps`.
bool NegotiateFeatures(const EngineVkCreateInfo& info, const FeatureChain& offered, FeatureChain& enabled,
                       Capabilities& caps) {
  const DeviceFeatures& wanted = info.Features;
  DeviceFeatures& got = caps.features;
  Negotiation negotiation;
  // These have no request to answer, so a missing one is simply left off and shows as VK_FALSE in
  // caps.core.
  for (const auto bit : kUnrequestedFeatures) caps.core.*bit = offered.head.features.*bit;
  for (const auto& [name, state, bit] : kCoreFeatures) {
    caps.core.*bit = negotiation.Settle(name, wanted.*state, offered.head.features.*bit, got.*state);
  }
  // Zero valid bits mean that the queue family cannot write timestamps. ChooseQueueFamily has to
  // have run by now, or both queries would be refused.
  negotiation.Settle("timestamps", wanted.TimestampQueries, caps.timestampBits != 0, got.TimestampQueries);
  negotiation.Settle("duration queries", wanted.DurationQueries, caps.timestampBits != 0, got.DurationQueries);
  // Passing true means that this request cannot be refused; only DISABLED turns it off.
  negotiation.Settle("asynchronous compilation", wanted.AsyncShaderCompilation, true, got.AsyncShaderCompilation);

  // Copied after the loops above, when caps.core is complete.
  enabled.head.features = caps.core;
  // The application's own structures become the tail of the chain. This has to come before the
  // Link calls, which insert in front; set afterwards, it would drop what they linked. With both
  // features on, the order is head, rendering, storage16, float16, then the application's.
  enabled.head.pNext = info.pDeviceExtensionFeatures;
  if (negotiation.Settle("16-bit floats", wanted.ShaderFloat16, offered.float16.shaderFloat16, got.ShaderFloat16)) {
    enabled.float16.shaderFloat16 = VK_TRUE;
    // Takes the 16-bit storage features that the GPU offers, whichever they are. The copy brings
    // along the pNext of the offered chain, which Link then overwrites.
    enabled.storage16 = offered.storage16;
    enabled.Link(enabled.float16);
    enabled.Link(enabled.storage16);
  }
  if (negotiation.Settle("dynamic rendering", info.FeaturesVk.DynamicRendering, offered.rendering.dynamicRendering,
                         caps.featuresVk.DynamicRendering)) {
    enabled.rendering.dynamicRendering = VK_TRUE;
    enabled.Link(enabled.rendering);
  }
  return !negotiation.Failed();
}

// Ranks adapters for ChooseAdapter: discrete 2, integrated 1, and 0 for the rest, such as virtual
// and software devices.
int Preference(VkPhysicalDeviceType type) {
  if (type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) return 2;
  return type == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ? 1 : 0;
}

}  // namespace

std::unique_ptr<LogicalDevice> LogicalDevice::Create(const EngineVkCreateInfo& info) {
  std::unique_ptr<LogicalDevice> device(new LogicalDevice);
  device->instance_ = Instance::Create();
  // The order is fixed, and the first failure ends the chain. The half-made device is then
  // destroyed with a null handle_, so vkDestroyDevice is not called.
  if (!device->instance_ || !device->ChooseAdapter(info.AdapterId) || !device->ChooseQueueFamily() ||
      !device->Open(info)) {
    return nullptr;
  }
  return device;
}

LogicalDevice::~LogicalDevice() {
  // Runs before the members are destroyed, so instance_ still exists, as Vulkan demands of a
  // device's instance.
  if (handle_) vkDestroyDevice(handle_, nullptr);
}

bool LogicalDevice::Check(VkResult result, const char* what) { return Succeeded(result, what); }

bool LogicalDevice::ChooseAdapter(uint32_t adapterId) {
  const std::vector<VkPhysicalDevice> adapters = instance_->PhysicalDevices();
  if (adapters.empty()) {
    ReportError("no GPU has a Vulkan driver");
    return false;
  }
  const auto preference = [&](VkPhysicalDevice each) { return Preference(instance_->Properties(each).deviceType); };
  // An id past the end of the list asks for the best adapter, and max_element returns the first
  // among equals. With an integrated GPU followed by two discrete ones, the ranks are 1, 2, 2 and
  // index 1 is taken. An id within the list is obeyed whatever its rank.
  physical_ = adapterId < adapters.size() ? adapters[adapterId] : *std::ranges::max_element(adapters, {}, preference);
  caps_.properties = instance_->Properties(physical_);
  // Both sides limit the version: a 1.3 GPU under a 1.1 instance counts as 1.1. Later checks have
  // to use this value, not properties.apiVersion, which keeps the GPU's own.
  caps_.apiVersion = std::min(caps_.properties.apiVersion, instance_->ApiVersion());
  if (caps_.apiVersion < VK_API_VERSION_1_1) {
    ReportError(fmt::format("{} has no Vulkan 1.1", caps_.properties.deviceName));
    return false;
  }
  return true;
}

bool LogicalDevice::ChooseQueueFamily() {
  constexpr VkQueueFlags kNeeded = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
  const auto families =
      Enumerate<VkQueueFamilyProperties>(instance_->vkGetPhysicalDeviceQueueFamilyProperties, physical_);
  // Both bits have to be present. A test for nonzero would also accept a family with compute
  // alone.
  const auto family =
      std::ranges::find_if(families, [](const auto& each) { return (each.queueFlags & kNeeded) == kNeeded; });
  if (family == families.end()) {
    ReportError(fmt::format("{} cannot draw", caps_.properties.deviceName));
    return false;
  }
  caps_.queueFamily = static_cast<uint32_t>(family - families.begin());
  // Read later by NegotiateFeatures to decide on the timestamp and duration queries.
  caps_.timestampBits = family->timestampValidBits;
  return true;
}

bool LogicalDevice::Open(const EngineVkCreateInfo& info) {
  const auto offeredExtensions =
      Enumerate<VkExtensionProperties>(instance_->vkEnumerateDeviceExtensionProperties, physical_, nullptr);
  const bool coreRendering = caps_.apiVersion >= VK_API_VERSION_1_3;
  // Structures that are not linked below stay zeroed, so negotiation sees their features as
  // unsupported. That is how an older GPU is refused 16-bit floats or dynamic rendering without a
  // special case.
  FeatureChain offered;
  offered.Link(offered.storage16);
  if (caps_.apiVersion >= VK_API_VERSION_1_2) {
    offered.Link(offered.float16);
    // Dynamic rendering is part of Vulkan 1.3; on 1.2 its structure may be queried only if the
    // extension is there.
    if (coreRendering || HasExtension(offeredExtensions, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME)) {
      offered.Link(offered.rendering);
    }
  }
  instance_->vkGetPhysicalDeviceFeatures2(physical_, &offered.head);
  FeatureChain enabled;
  if (!NegotiateFeatures(info, offered, enabled, caps_)) return false;

  // The application's extensions are passed on as they are; if the GPU lacks one, vkCreateDevice
  // fails and reports it.
  std::vector<const char*> extensions(info.ppDeviceExtensionNames,
                                      info.ppDeviceExtensionNames + info.DeviceExtensionCount);
  // Needs the application to have asked for the extension, and dynamic rendering to have been
  // granted. The string_view makes count compare the text instead of the pointers.
  caps_.pipelineLibraries =
      caps_.DynamicRendering() &&
      std::ranges::count(extensions, std::string_view(VK_EXT_GRAPHICS_PIPELINE_LIBRARY_EXTENSION_NAME)) != 0;
  // Takes both halves: surfaces from the instance and the swap chain extension from the GPU.
  // Without them the device still opens, with swapChains false.
  caps_.swapChains = instance_->HasSurfaces() && HasExtension(offeredExtensions, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  if (caps_.swapChains) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  // From 1.3 on the feature is core and needs no extension.
  if (caps_.DynamicRendering() && !coreRendering) extensions.push_back(VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME);

  const float priority = 1;
  const VkDeviceQueueCreateInfo queue{.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                      .queueFamilyIndex = caps_.queueFamily,
                                      .queueCount = 1,
                                      .pQueuePriorities = &priority};
  // The features travel in the pNext chain, so pEnabledFeatures stays null; Vulkan forbids using
  // both.
  const VkDeviceCreateInfo create{.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                  .pNext = &enabled.head,
                                  .queueCreateInfoCount = 1,
                                  .pQueueCreateInfos = &queue,
                                  .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
                                  .ppEnabledExtensionNames = extensions.data()};
  VkDevice handle = VK_NULL_HANDLE;
  if (!Succeeded(instance_->vkCreateDevice(physical_, &create, nullptr, &handle), "creating the device")) return false;
  handle_ = handle;
  LoadFunctions();
  return true;
}

void LogicalDevice::LoadFunctions() {
  // Functions found through the device go straight to its driver, without the loader's dispatch,
  // and are valid for this device alone.
  const auto find = [&](const char* name) { return instance_->vkGetDeviceProcAddr(handle_, name); };
#define LOAD_FUNCTION(name) name = reinterpret_cast<PFN_##name>(find(#name));
  DILIGENT_DEVICE_FUNCTIONS(LOAD_FUNCTION)
#undef LOAD_FUNCTION
  if (caps_.apiVersion < VK_API_VERSION_1_3) {
    // Below 1.3 these exist under their extension names, with the same signatures. Storing them in
    // the core pointers spares callers the distinction. They are null if dynamic rendering was not
    // enabled, so check Caps().DynamicRendering() first.
    vkCmdBeginRendering = reinterpret_cast<PFN_vkCmdBeginRendering>(find("vkCmdBeginRenderingKHR"));
    vkCmdEndRendering = reinterpret_cast<PFN_vkCmdEndRendering>(find("vkCmdEndRenderingKHR"));
  }
}

VkFormatFeatureFlags LogicalDevice::FormatFeatures(VkFormat format) const {
  VkFormatProperties properties{};
  // An undefined format is not queried and yields zero, meaning no support at all.
  if (format != VK_FORMAT_UNDEFINED) instance_->vkGetPhysicalDeviceFormatProperties(physical_, format, &properties);
  return properties.optimalTilingFeatures;
}

}  // namespace Diligent::vulkan
