// The system's Vulkan loader, and surfaces on its windows.
#pragma once

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan_core.h>

#include "platform/native_window.h"

namespace platform {

// Loads the loader, for good, at the first call. Null on a machine without one.
PFN_vkGetInstanceProcAddr VulkanEntryPoint();

// The instance extension that CreateVulkanSurface needs besides VK_KHR_surface.
const char* VulkanSurfaceExtension();

// Null on failure.
[[nodiscard]] VkSurfaceKHR CreateVulkanSurface(VkInstance instance, NativeWindow window);

}  // namespace platform
