/*
 * Asks Vulkan directly about the GPU, in two situations. ProbePipelineLibraries needs no device:
 * it creates a short-lived instance of its own, judges the GPUs likely to be used, and destroys
 * the instance on the way out. ReadGpuProperties, ReadGpuFeatures and DescribeGpu take an existing
 * device and reach its GPU through PhysicalDeviceOf, returning nothing when it is not a Vulkan
 * one. Both ways load their entry points into Functions, which has to be Complete before a
 * PhysicalDevice is used.
 */
#include "lumabridge/src/draw/vulkan_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <vector>

#include "base/scope_exit.h"
#include "lumabridge/src/draw/device.h"
#include "platform/vulkan.h"

namespace lumabridge {
namespace {

constexpr uint32_t kNvidiaVendorId = 0x10DE;

// The loader's functions on one instance.
struct Functions {
  explicit Functions(VkInstance handle) : instance(handle) {}

  // Apart from destroyInstance in the probe, the pointers are called without a check, so this has
  // to hold first. An older loader may lack the functions ending in 2, which became core with
  // Vulkan 1.1.
  bool Complete() const {
    return destroyInstance && enumerateDevices && enumerateExtensions && properties && properties2 && features &&
           features2 && memoryProperties && formatProperties;
  }

  // Declared ahead of the pointers because their initialisers read it, and members are initialised
  // in order of declaration.
  VkInstance instance;
// One name gives both the type and the lookup string: vkDestroyInstance is looked up by that name
// and cast to PFN_vkDestroyInstance. A function that is not found becomes null.
#define FIND(name) reinterpret_cast<PFN_##name>(platform::VulkanEntryPoint()(instance, #name))
  PFN_vkDestroyInstance destroyInstance = FIND(vkDestroyInstance);
  PFN_vkEnumeratePhysicalDevices enumerateDevices = FIND(vkEnumeratePhysicalDevices);
  PFN_vkEnumerateDeviceExtensionProperties enumerateExtensions = FIND(vkEnumerateDeviceExtensionProperties);
  PFN_vkGetPhysicalDeviceProperties properties = FIND(vkGetPhysicalDeviceProperties);
  PFN_vkGetPhysicalDeviceProperties2 properties2 = FIND(vkGetPhysicalDeviceProperties2);
  PFN_vkGetPhysicalDeviceFeatures features = FIND(vkGetPhysicalDeviceFeatures);
  PFN_vkGetPhysicalDeviceFeatures2 features2 = FIND(vkGetPhysicalDeviceFeatures2);
  PFN_vkGetPhysicalDeviceMemoryProperties memoryProperties = FIND(vkGetPhysicalDeviceMemoryProperties);
  PFN_vkGetPhysicalDeviceFormatProperties formatProperties = FIND(vkGetPhysicalDeviceFormatProperties);
#undef FIND
};

struct PhysicalDevice {
  Functions vk;
  VkPhysicalDevice handle;

  VkPhysicalDeviceProperties Properties() const {
    VkPhysicalDeviceProperties properties;
    vk.properties(handle, &properties);
    return properties;
  }
  VkPhysicalDeviceFeatures Features() const {
    VkPhysicalDeviceFeatures features;
    vk.features(handle, &features);
    return features;
  }
  // The driver fills `extension` through the pNext chain of `all`. `type` has to be the structure
  // type that belongs to Extension, since the driver tells by it what memory it is writing to.
  template <typename Extension>
  Extension MoreProperties(VkStructureType type) const {
    Extension extension{.sType = type};
    VkPhysicalDeviceProperties2 all{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, .pNext = &extension};
    vk.properties2(handle, &all);
    return extension;
  }
};

std::optional<PhysicalDevice> PhysicalDeviceOf(Diligent::IRenderDevice* device) {
  const auto* vulkan = Diligent::QueryInterface<Diligent::IRenderDeviceVk>(device);
  if (!vulkan || !platform::VulkanEntryPoint()) return std::nullopt;
  const Functions vk(vulkan->GetVkInstance());
  return vk.Complete() ? std::optional(PhysicalDevice{vk, vulkan->GetVkPhysicalDevice()}) : std::nullopt;
}

bool HasLibraryExtensions(const PhysicalDevice& gpu) {
  uint32_t count = 0;
  // The first call only counts; the second fills as many entries as the vector has room for.
  gpu.vk.enumerateExtensions(gpu.handle, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> extensions(count);
  gpu.vk.enumerateExtensions(gpu.handle, nullptr, &count, extensions.data());
  const auto has = [&](std::string_view name) {
    return std::ranges::any_of(extensions, [&](const auto& each) { return name == each.extensionName; });
  };
  return has(VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME) && has(VK_EXT_GRAPHICS_PIPELINE_LIBRARY_EXTENSION_NAME);
}

bool HasFastLinking(const PhysicalDevice& gpu) {
  // The fields not named start at zero, so a feature the driver does not fill in reads as absent.
  VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT library{
      .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_FEATURES_EXT};
  VkPhysicalDeviceFeatures2 all{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, .pNext = &library};
  gpu.vk.features2(gpu.handle, &all);
  const auto properties = gpu.MoreProperties<VkPhysicalDeviceGraphicsPipelineLibraryPropertiesEXT>(
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_PROPERTIES_EXT);
  return library.graphicsPipelineLibrary && properties.graphicsPipelineLibraryFastLinking;
}

// The order matters: the structures that HasFastLinking passes belong to an extension that
// HasLibraryExtensions looks for. The first test to fail gives the reason.
PipelineLibraryVerdict Judge(const PhysicalDevice& gpu) {
  // Versions compare as packed numbers with the patch in the low 12 bits: 1.2.4095 is 4206591, and
  // 1.3.0 is 4206592.
  if (gpu.Properties().apiVersion < VK_API_VERSION_1_3) return {false, "Vulkan 1.3 missing"};
  if (!HasLibraryExtensions(gpu)) return {false, "the driver has no graphics pipeline libraries"};
  if (!HasFastLinking(gpu)) return {false, "the driver's graphics pipeline libraries have no fast linking"};
  return {true};
}

// With a known adapter, only GPUs with its ids are judged; otherwise a lone GPU, or the discrete
// ones until one passes. Of an integrated and a discrete GPU, the integrated one is skipped. If
// none passes, the reason is that of the last one judged, or the initial text if none was.
PipelineLibraryVerdict JudgeCandidates(const Functions& vk, const std::optional<AdapterIds>& adapter, bool nvidiaOnly) {
  uint32_t count = 0;
  vk.enumerateDevices(vk.instance, &count, nullptr);
  std::vector<VkPhysicalDevice> handles(count);
  vk.enumerateDevices(vk.instance, &count, handles.data());

  PipelineLibraryVerdict verdict{false, nvidiaOnly ? "no NVIDIA GPU" : "no GPU"};
  // The second call may lower count, and only that many handles were written.
  for (VkPhysicalDevice handle : std::span(handles).first(count)) {
    const PhysicalDevice gpu{vk, handle};
    const VkPhysicalDeviceProperties properties = gpu.Properties();
    const bool likelyChosen = adapter ? *adapter == AdapterIds{properties.vendorID, properties.deviceID}
                                      : count == 1 || properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    if (!likelyChosen || (nvidiaOnly && properties.vendorID != kNvidiaVendorId)) continue;
    verdict = Judge(gpu);
    if (verdict.on) break;
  }
  return verdict;
}

std::string DescribeDriver(const PhysicalDevice& gpu) {
  const VkPhysicalDeviceProperties properties = gpu.Properties();
  // VkPhysicalDeviceDriverProperties is core from Vulkan 1.2 on, so for an older GPU only the raw
  // version number is given.
  if (properties.apiVersion < VK_API_VERSION_1_2) return fmt::format("driver version {:#x}", properties.driverVersion);
  const auto driver =
      gpu.MoreProperties<VkPhysicalDeviceDriverProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES);
  return fmt::format("driver {} {} ({:#x})", driver.driverName, driver.driverInfo, properties.driverVersion);
}

std::string DescribeHeaps(const PhysicalDevice& gpu) {
  VkPhysicalDeviceMemoryProperties memory;
  gpu.vk.memoryProperties(gpu.handle, &memory);
  std::string text;
  for (uint32_t heap = 0; heap < memory.memoryHeapCount; ++heap) {
    const bool local = memory.memoryHeaps[heap].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT;
    // Visibility is a property of memory types, not of heaps, so a heap counts as visible when at
    // least one of its types is.
    const bool visible =
        std::ranges::any_of(std::span(memory.memoryTypes, memory.memoryTypeCount), [&](const auto& type) {
          return type.heapIndex == heap && (type.propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        });
    // The shift turns bytes into units of 1024 * 1024: a heap of 8589934592 bytes prints as 8192
    // MB.
    text += fmt::format("{}{} MB {}{}", heap == 0 ? "" : ", ", memory.memoryHeaps[heap].size >> 20,
                        local ? "device-local" : "system", local && visible ? " (host-visible)" : "");
  }
  return text;
}

const char* DescribeTargetSupport(const PhysicalDevice& gpu, VkFormat format) {
  VkFormatProperties properties;
  gpu.vk.formatProperties(gpu.handle, format, &properties);
  // Only optimal tiling counts; a format that can be rendered to with linear tiling alone still
  // gives "no".
  if (!(properties.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) return "no";
  return properties.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT ? "yes, blended"
                                                                                         : "yes, not blended";
}

}  // namespace

// Each early return names what stood in the way. The settings come first, so a probe they rule out
// does not reach the loader.
PipelineLibraryVerdict ProbePipelineLibraries(const std::optional<AdapterIds>& adapter) {
  const std::string& mode = REX_FLAG(lumabridge_pipeline_library);
  if (mode == "off") return {false, "lumabridge_pipeline_library off"};
  if (!REX_FLAG(lumabridge_dynamic_rendering)) return {false, "dynamic rendering off (D130)"};
  const PFN_vkGetInstanceProcAddr loader = platform::VulkanEntryPoint();
  if (!loader) return {false, "no Vulkan loader"};
  // This is looked up with a null instance, as it has to be called before one exists.
  const auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(loader(nullptr, "vkCreateInstance"));
  if (!createInstance) return {false, "an old Vulkan loader"};

  // Asking for 1.3 also lets the functions that are core since 1.1, such as
  // vkGetPhysicalDeviceProperties2, be used without enabling an instance extension.
  const VkApplicationInfo application{.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO, .apiVersion = VK_API_VERSION_1_3};
  const VkInstanceCreateInfo info{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO, .pApplicationInfo = &application};
  VkInstance instance = VK_NULL_HANDLE;
  if (createInstance(&info, nullptr, &instance) != VK_SUCCESS) return {false, "no Vulkan 1.3 instance"};
  const Functions vk(instance);
  // Set up before the Complete test, so that the return there destroys the instance too. The
  // pointer may still be null at that point, hence the check.
  const base::ScopeExit destroy([&] {
    if (vk.destroyInstance) vk.destroyInstance(instance, nullptr);
  });
  if (!vk.Complete()) return {false, "an old Vulkan loader"};
  // "auto" narrows the candidates to NVIDIA GPUs; a mode other than that and "off" admits every
  // vendor.
  return JudgeCandidates(vk, adapter, mode == "auto");
}

std::optional<VkPhysicalDeviceProperties> ReadGpuProperties(Diligent::IRenderDevice* device) {
  const std::optional<PhysicalDevice> gpu = PhysicalDeviceOf(device);
  return gpu ? std::optional(gpu->Properties()) : std::nullopt;
}

std::optional<VkPhysicalDeviceFeatures> ReadGpuFeatures(Diligent::IRenderDevice* device) {
  const std::optional<PhysicalDevice> gpu = PhysicalDeviceOf(device);
  return gpu ? std::optional(gpu->Features()) : std::nullopt;
}

std::optional<std::string> DescribeGpu(Diligent::IRenderDevice* device) {
  const std::optional<PhysicalDevice> gpu = PhysicalDeviceOf(device);
  if (!gpu) return std::nullopt;
  const VkPhysicalDeviceProperties properties = gpu->Properties();
  const VkPhysicalDeviceFeatures features = gpu->Features();
  const VkPhysicalDeviceLimits& limits = properties.limits;
  // The buffer limit is shifted to MB as well, so the 32-bit maximum of 4294967295 prints as 4095.
  // Sparse residency needs both features, since it builds on sparse binding.
  return fmt::format(
      "{} ({:04X}:{:04X}), Vulkan {}.{}.{}, {}; memory heaps: {}; a storage buffer up to {} MB, {} sampled images a "
      "stage, {} dynamic uniform buffers a set; sparse residency of buffers {}; render targets of R16G16_SNORM {}, of "
      "R16G16B16A16_SNORM {}",
      properties.deviceName, properties.vendorID, properties.deviceID, VK_API_VERSION_MAJOR(properties.apiVersion),
      VK_API_VERSION_MINOR(properties.apiVersion), VK_API_VERSION_PATCH(properties.apiVersion), DescribeDriver(*gpu),
      DescribeHeaps(*gpu), limits.maxStorageBufferRange >> 20, limits.maxPerStageDescriptorSampledImages,
      limits.maxDescriptorSetUniformBuffersDynamic,
      features.sparseBinding && features.sparseResidencyBuffer ? "yes" : "no",
      DescribeTargetSupport(*gpu, VK_FORMAT_R16G16_SNORM), DescribeTargetSupport(*gpu, VK_FORMAT_R16G16B16A16_SNORM));
}

}  // namespace lumabridge
