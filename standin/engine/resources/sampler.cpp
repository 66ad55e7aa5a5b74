/*
 * Translates a sampler description into Vulkan terms and creates the sampler from it. Values
 * outside the device's limits are clamped, not refused, so Create returns null only when Vulkan
 * makes no sampler.
 */
#include "standin/engine/resources/sampler.h"

#include <algorithm>

#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

// Anisotropic filtering also becomes linear here; Describe switches anisotropy on separately, by
// the minifying filter.
VkFilter ToFilter(FILTER_TYPE filter) { return filter == FILTER_TYPE_POINT ? VK_FILTER_NEAREST : VK_FILTER_LINEAR; }

VkSamplerAddressMode ToAddressMode(TEXTURE_ADDRESS_MODE mode) {
  switch (mode) {
    case TEXTURE_ADDRESS_WRAP: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case TEXTURE_ADDRESS_MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case TEXTURE_ADDRESS_BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    default: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  }
}

// Core Vulkan has only fixed border colours. Zero alpha gives transparent black whatever the rest;
// otherwise red alone decides, so {0, 1, 1, 1} gives opaque black.
VkBorderColor ToBorderColor(const float (&rgba)[4]) {
  if (rgba[3] == 0) return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  return rgba[0] == 0 ? VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK : VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
}

// Vulkan wants maxLod to be no less than minLod: a MinLOD of 4 with a MaxLOD of 2 gives 4 for
// both. A bias of 20 under a limit of 16 becomes 16.
VkSamplerCreateInfo Describe(const LogicalDevice& vk, const SamplerDesc& desc) {
  const VkPhysicalDeviceLimits& limits = vk.Limits();
  return {.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
          .magFilter = ToFilter(desc.MagFilter),
          .minFilter = ToFilter(desc.MinFilter),
          .mipmapMode =
              desc.MipFilter == FILTER_TYPE_POINT ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR,
          .addressModeU = ToAddressMode(desc.AddressU),
          .addressModeV = ToAddressMode(desc.AddressV),
          .addressModeW = ToAddressMode(desc.AddressW),
          .mipLodBias = std::clamp(desc.MipLODBias, -limits.maxSamplerLodBias, limits.maxSamplerLodBias),
          .anisotropyEnable = desc.MinFilter == FILTER_TYPE_ANISOTROPIC && vk.Caps().core.samplerAnisotropy,
          .maxAnisotropy = std::clamp(static_cast<float>(desc.MaxAnisotropy), 1.0f, limits.maxSamplerAnisotropy),
          .minLod = desc.MinLOD,
          .maxLod = std::max(desc.MinLOD, std::min(desc.MaxLOD, VK_LOD_CLAMP_NONE)),
          .borderColor = ToBorderColor(desc.BorderColor)};
}

}  // namespace

RefCntAutoPtr<Sampler> Sampler::Create(std::shared_ptr<Gpu> gpu, const SamplerDesc& desc) {
  RefCntAutoPtr<Sampler> sampler = new Sampler(std::move(gpu), desc);
  return sampler->handle_ ? sampler : nullptr;
}

Sampler::Sampler(std::shared_ptr<Gpu> gpu, const SamplerDesc& desc)
    : gpu_(std::move(gpu)),
      name_(NameOrEmpty(desc.Name)),
      desc_(desc),
      handle_(*gpu_, gpu_->vk.Make(gpu_->vk.vkCreateSampler, Describe(gpu_->vk, desc), "creating a sampler")) {
  // The copied description still points at the caller's text, which may not live as long as the
  // sampler.
  desc_.Name = name_.c_str();
}

}  // namespace Diligent::vulkan
