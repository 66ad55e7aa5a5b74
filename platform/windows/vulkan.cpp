/*
 * Finds the Vulkan loader at run time, so the program starts without one, and makes surfaces for
 * Win32 windows. VulkanEntryPoint supplies the function through which the others are looked up; it
 * gives null when there is no loader, so check it before creating an instance.
 */
#include "platform/vulkan.h"

#include "platform/windows/win32.h"

// Needs the system's types first.
#include <vulkan/vulkan_win32.h>

namespace platform {

PFN_vkGetInstanceProcAddr VulkanEntryPoint() {
  // Loaded once and not freed, so the pointers taken from it stay valid. A failed load is
  // remembered too.
  static const HMODULE loader = LoadLibraryW(L"vulkan-1.dll");
  if (!loader) return nullptr;
  return reinterpret_cast<PFN_vkGetInstanceProcAddr>(
      reinterpret_cast<void*>(GetProcAddress(loader, "vkGetInstanceProcAddr")));
}

const char* VulkanSurfaceExtension() { return VK_KHR_WIN32_SURFACE_EXTENSION_NAME; }

// The instance needs VulkanSurfaceExtension enabled. The caller destroys the surface before the
// instance.
VkSurfaceKHR CreateVulkanSurface(VkInstance instance, NativeWindow window) {
  const auto create =
      reinterpret_cast<PFN_vkCreateWin32SurfaceKHR>(VulkanEntryPoint()(instance, "vkCreateWin32SurfaceKHR"));
  const VkWin32SurfaceCreateInfoKHR info{.sType = VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR,
                                         .hinstance = GetModuleHandleW(nullptr),
                                         .hwnd = reinterpret_cast<HWND>(window.window)};
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  return create && create(instance, &info, nullptr, &surface) == VK_SUCCESS ? surface : VK_NULL_HANDLE;
}

}  // namespace platform
