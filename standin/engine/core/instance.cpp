/*
 * Brings up the Vulkan instance and answers questions about the physical devices it can see.
 * Create settles the API version, picks extensions from those the loader offers, makes the
 * instance, and then fills the function pointers inherited from InstanceFunctions. The later
 * methods call through those pointers, so they need an instance that Create has returned.
 * Validation messages flow the other way, from the driver's callback into Report.
 */
#include "standin/engine/core/instance.h"

#include <algorithm>
#include <cstring>

#include "platform/vulkan.h"
#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

// Pastes one name into both the pointer type and the string looked up, so the two cannot disagree.
// The instance is null for the functions that are needed before one exists.
#define FIND_FUNCTION(instance, name) reinterpret_cast<PFN_##name>(platform::VulkanEntryPoint()(instance, #name))

// A Vulkan 1.0 loader does not have vkEnumerateInstanceVersion; the lookup then gives null and the
// answer stays 1.0.
uint32_t LoaderVersion() {
  uint32_t version = VK_API_VERSION_1_0;
  if (const auto enumerateVersion = FIND_FUNCTION(nullptr, vkEnumerateInstanceVersion)) enumerateVersion(&version);
  return version;
}

// Other identifiers become UNKNOWN; Describe still passes on the raw number as VendorId.
ADAPTER_VENDOR VendorOf(uint32_t pciVendor) {
  switch (pciVendor) {
    case 0x10DE: return ADAPTER_VENDOR_NVIDIA;
    case 0x1002: return ADAPTER_VENDOR_AMD;
    case 0x8086: return ADAPTER_VENDOR_INTEL;
    default: return ADAPTER_VENDOR_UNKNOWN;
  }
}

VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  // ListenToValidation subscribes to warnings and errors alone, so whatever is not an error here
  // is a warning.
  const bool error = severity == VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  Report(error ? DEBUG_MESSAGE_SEVERITY_ERROR : DEBUG_MESSAGE_SEVERITY_WARNING, data->pMessage, "validation layer");
  // VK_TRUE would make the Vulkan call that caused the message fail; VK_FALSE lets it go on.
  return VK_FALSE;
}

}  // namespace

// Compares the text, as the names lie in character arrays inside the structures and their
// addresses tell nothing.
bool HasExtension(std::span<const VkExtensionProperties> extensions, const char* name) {
  return std::ranges::any_of(extensions, [&](const auto& each) { return std::strcmp(each.extensionName, name) == 0; });
}

std::unique_ptr<Instance> Instance::Create() {
  std::unique_ptr<Instance> instance(new Instance);
  // The lower of the two: a 1.4 loader gives 1.3, while a 1.2 loader stays at its own version and
  // passes the check below.
  instance->apiVersion_ = std::min(LoaderVersion(), VK_API_VERSION_1_3);
  if (instance->apiVersion_ < VK_API_VERSION_1_1) {
    ReportError("Vulkan 1.1 or later is needed: the graphics driver is missing or too old");
    return nullptr;
  }

  // The null layer name asks for the extensions of the implementation itself, not those of a named
  // layer.
  const auto offered =
      Enumerate<VkExtensionProperties>(FIND_FUNCTION(nullptr, vkEnumerateInstanceExtensionProperties), nullptr);
  std::vector<const char*> extensions;
  instance->hasSurfaces_ = HasExtension(offered, platform::VulkanSurfaceExtension());
  // This assignment replaces the whole list, so it has to come before the push_back below. The
  // platform's extension builds on VK_KHR_surface, so the two are enabled together.
  if (instance->hasSurfaces_) extensions = {VK_KHR_SURFACE_EXTENSION_NAME, platform::VulkanSurfaceExtension()};
  const bool hasMessages = HasExtension(offered, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  if (hasMessages) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

  const VkApplicationInfo application{.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO, .apiVersion = instance->apiVersion_};
  const VkInstanceCreateInfo info{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                  .pApplicationInfo = &application,
                                  .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
                                  .ppEnabledExtensionNames = extensions.data()};
  VkInstance handle = VK_NULL_HANDLE;
  const VkResult result = FIND_FUNCTION(nullptr, vkCreateInstance)(&info, nullptr, &handle);
  // Told apart from other failures because a plain message helps the user more than a result code.
  if (result == VK_ERROR_INCOMPATIBLE_DRIVER) {
    ReportError("no Vulkan driver is installed");
    return nullptr;
  }
  if (!Succeeded(result, "creating the Vulkan instance")) return nullptr;

  // Stored only after success: on the early returns above, the destructor finds null and does not
  // call vkDestroyInstance, which has not been loaded yet.
  instance->handle_ = handle;
#define LOAD_FUNCTION(name) instance->name = FIND_FUNCTION(handle, name);
  // Has to precede ListenToValidation, which calls one of the functions loaded here.
  DILIGENT_INSTANCE_FUNCTIONS(LOAD_FUNCTION)
#undef LOAD_FUNCTION
  if (hasMessages) instance->ListenToValidation();
  return instance;
}

Instance::~Instance() {
  // The messenger belongs to the instance and has to go before it.
  if (messenger_) vkDestroyDebugUtilsMessengerEXT(handle_, messenger_, nullptr);
  if (handle_) vkDestroyInstance(handle_, nullptr);
}

// The layer itself is switched on from outside, with the loader's environment variables.
void Instance::ListenToValidation() {
  const VkDebugUtilsMessengerCreateInfoEXT info{.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
                                                .messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                                                   VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
                                                .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
                                                .pfnUserCallback = OnValidationMessage};
  // The result is not looked at, since the instance works without a messenger; the destructor
  // skips a null one.
  vkCreateDebugUtilsMessengerEXT(handle_, &info, nullptr, &messenger_);
}

// LogicalDevice::ChooseAdapter uses the adapter id as an index into this list, so its order
// matters.
std::vector<VkPhysicalDevice> Instance::PhysicalDevices() const {
  return Enumerate<VkPhysicalDevice>(vkEnumeratePhysicalDevices, handle_);
}

VkPhysicalDeviceProperties Instance::Properties(VkPhysicalDevice device) const {
  VkPhysicalDeviceProperties properties;
  vkGetPhysicalDeviceProperties(device, &properties);
  return properties;
}

// Vulkan gives the anisotropy limit as a float; the cast drops the fraction, so 16.0 becomes 16.
GraphicsAdapterInfo Instance::Describe(VkPhysicalDevice device) const {
  const VkPhysicalDeviceProperties properties = Properties(device);
  const VkPhysicalDeviceLimits& limits = properties.limits;
  return {.Description = properties.deviceName,
          .Vendor = VendorOf(properties.vendorID),
          .VendorId = properties.vendorID,
          .DeviceId = properties.deviceID,
          .Texture = {limits.maxImageDimension2D, limits.maxImageArrayLayers, limits.maxImageDimension3D,
                      limits.maxImageDimensionCube},
          .Sampler = {static_cast<uint32_t>(limits.maxSamplerAnisotropy)}};
}

}  // namespace Diligent::vulkan
