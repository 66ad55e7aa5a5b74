/*
 * Finds Vulkan at run time with dlopen, so the program also starts without it, and makes surfaces
 * for Xlib windows.
 */
#include "platform/vulkan.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <vulkan/vulkan_xlib.h>

namespace platform {

PFN_vkGetInstanceProcAddr VulkanEntryPoint() {
  // Never closed, because the function pointers handed out point into the library.
  static void* const loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  return loader ? reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr")) : nullptr;
}

const char* VulkanSurfaceExtension() { return VK_KHR_XLIB_SURFACE_EXTENSION_NAME; }

VkSurfaceKHR CreateVulkanSurface(VkInstance instance, NativeWindow window) {
  // Needs a loader, which a valid instance implies. The lookup gives null if the instance lacks
  // the surface extension.
  const auto create =
      reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(VulkanEntryPoint()(instance, "vkCreateXlibSurfaceKHR"));
  const VkXlibSurfaceCreateInfoKHR info{.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR,
                                        .dpy = static_cast<Display*>(window.display),
                                        .window = window.window};
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  return create && create(instance, &info, nullptr, &surface) == VK_SUCCESS ? surface : VK_NULL_HANDLE;
}

}  // namespace platform
