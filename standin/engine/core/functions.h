// The Vulkan functions that the engine calls. Those of an extension that is not enabled stay null.
#pragma once

#include <Diligent/interfaces_vk.h>

#include <vector>

// clang-format off
#define DILIGENT_INSTANCE_FUNCTIONS(X) \
  X(vkDestroyInstance) \
  X(vkEnumeratePhysicalDevices) \
  X(vkEnumerateDeviceExtensionProperties) \
  X(vkGetPhysicalDeviceProperties) \
  X(vkGetPhysicalDeviceFeatures2) \
  X(vkGetPhysicalDeviceFormatProperties) \
  X(vkGetPhysicalDeviceImageFormatProperties) \
  X(vkGetPhysicalDeviceQueueFamilyProperties) \
  X(vkCreateDevice) \
  X(vkGetDeviceProcAddr) \
  X(vkCreateDebugUtilsMessengerEXT) \
  X(vkDestroyDebugUtilsMessengerEXT) \
  X(vkDestroySurfaceKHR) \
  X(vkGetPhysicalDeviceSurfaceSupportKHR) \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR) \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR)

// X is applied to each name in turn, so a line added here also adds a member to DeviceFunctions.
// The name must be spelt just as Vulkan has it, because the pointer's type is made from it.
#define DILIGENT_DEVICE_FUNCTIONS(X) \
  X(vkDestroyDevice) \
  X(vkGetDeviceQueue) \
  X(vkQueueSubmit) \
  X(vkQueueWaitIdle) \
  X(vkQueuePresentKHR) \
  X(vkCreateFence) \
  X(vkDestroyFence) \
  X(vkResetFences) \
  X(vkGetFenceStatus) \
  X(vkWaitForFences) \
  X(vkCreateSemaphore) \
  X(vkDestroySemaphore) \
  X(vkCreateCommandPool) \
  X(vkDestroyCommandPool) \
  X(vkAllocateCommandBuffers) \
  X(vkBeginCommandBuffer) \
  X(vkEndCommandBuffer) \
  X(vkCreateImageView) \
  X(vkDestroyImageView) \
  X(vkCreateSampler) \
  X(vkDestroySampler) \
  X(vkCreateShaderModule) \
  X(vkDestroyShaderModule) \
  X(vkCreateDescriptorSetLayout) \
  X(vkDestroyDescriptorSetLayout) \
  X(vkCreateDescriptorPool) \
  X(vkDestroyDescriptorPool) \
  X(vkAllocateDescriptorSets) \
  X(vkCreateDescriptorUpdateTemplate) \
  X(vkDestroyDescriptorUpdateTemplate) \
  X(vkUpdateDescriptorSetWithTemplate) \
  X(vkCreatePipelineLayout) \
  X(vkDestroyPipelineLayout) \
  X(vkCreatePipelineCache) \
  X(vkDestroyPipelineCache) \
  X(vkGetPipelineCacheData) \
  X(vkCreateGraphicsPipelines) \
  X(vkCreateComputePipelines) \
  X(vkDestroyPipeline) \
  X(vkCreateRenderPass) \
  X(vkDestroyRenderPass) \
  X(vkCreateFramebuffer) \
  X(vkDestroyFramebuffer) \
  X(vkCreateQueryPool) \
  X(vkDestroyQueryPool) \
  X(vkGetQueryPoolResults) \
  X(vkCreateSwapchainKHR) \
  X(vkDestroySwapchainKHR) \
  X(vkGetSwapchainImagesKHR) \
  X(vkAcquireNextImageKHR) \
  X(vkCmdPipelineBarrier) \
  X(vkCmdBeginRendering) \
  X(vkCmdEndRendering) \
  X(vkCmdBeginRenderPass) \
  X(vkCmdEndRenderPass) \
  X(vkCmdBindPipeline) \
  X(vkCmdBindDescriptorSets) \
  X(vkCmdPushConstants) \
  X(vkCmdBindVertexBuffers) \
  X(vkCmdBindIndexBuffer) \
  X(vkCmdSetViewport) \
  X(vkCmdSetScissor) \
  X(vkCmdSetBlendConstants) \
  X(vkCmdSetStencilReference) \
  X(vkCmdDraw) \
  X(vkCmdDrawIndexed) \
  X(vkCmdDispatch) \
  X(vkCmdClearAttachments) \
  X(vkCmdClearColorImage) \
  X(vkCmdCopyBuffer) \
  X(vkCmdCopyImage) \
  X(vkCmdCopyBufferToImage) \
  X(vkCmdCopyImageToBuffer) \
  X(vkCmdResetQueryPool) \
  X(vkCmdBeginQuery) \
  X(vkCmdEndQuery) \
  X(vkCmdWriteTimestamp)
// clang-format on

namespace Diligent::vulkan {

// For vkCmdDraw this gives PFN_vkCmdDraw vkCmdDraw = nullptr; so each member bears the name of its
// function and is null until it is loaded.
#define DILIGENT_DECLARE_FUNCTION(name) PFN_##name name = nullptr;

// Includes vkGetDeviceProcAddr, which has to be at hand before device functions can be looked up
// through it.
struct InstanceFunctions {
  DILIGENT_INSTANCE_FUNCTIONS(DILIGENT_DECLARE_FUNCTION)
};

// A pointer that vkGetDeviceProcAddr returns is valid only for the device it was asked for, so a
// set filled that way must not be shared between devices.
struct DeviceFunctions {
  DILIGENT_DEVICE_FUNCTIONS(DILIGENT_DECLARE_FUNCTION)
};

#undef DILIGENT_DECLARE_FUNCTION

// The list that a function gives in two calls, the first for its length.
template <class Item, class Function, class... Arguments>
std::vector<Item> Enumerate(Function function, Arguments... arguments) {
  // Starts at zero so that a first call that fails without writing a count gives an empty list.
  // The functions' results are not looked at, so a caller can't tell a failure from an empty list.
  uint32_t count = 0;
  function(arguments..., &count, nullptr);
  // The items start zeroed, with no sType set, so this suits structures and handles that need
  // nothing filled in beforehand.
  std::vector<Item> items(count);
  if (count != 0) function(arguments..., &count, items.data());
  // The second call sets the count to what it wrote, which can be less than the first call
  // promised. If 5 were announced and 3 written, the 2 blank items at the end are cut off here.
  items.resize(count);
  return items;
}

}  // namespace Diligent::vulkan
