#pragma once

#include <Diligent/interfaces_vk.h>

namespace Diligent::vulkan {

// VK_FORMAT_UNDEFINED for a number that is no format.
VkFormat ToVkFormat(TEXTURE_FORMAT format);
// A typeless format's unsigned normalised form; any other format itself.
TEXTURE_FORMAT DefaultViewFormat(TEXTURE_FORMAT format);
// All the aspects of a texture's format; of a stencil view's format, the stencil.
VkImageAspectFlags AspectsOf(TEXTURE_FORMAT format);

}  // namespace Diligent::vulkan
