// The passes' working textures, and their default views.
#pragma once

#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/extent.h"

namespace lumabridge {

[[nodiscard]] inline Extent SizeOf(const Diligent::ITexture* texture) {
  return {texture->GetDesc().Width, texture->GetDesc().Height};
}

[[nodiscard]] inline Diligent::ITextureView* ShaderResourceView(Diligent::ITexture* texture) {
  return texture->GetDefaultView(Diligent::TEXTURE_VIEW_SHADER_RESOURCE);
}

[[nodiscard]] inline Diligent::ITextureView* RenderTargetView(Diligent::ITexture* texture) {
  return texture->GetDefaultView(Diligent::TEXTURE_VIEW_RENDER_TARGET);
}

[[nodiscard]] inline Diligent::ITextureView* StorageView(Diligent::ITexture* texture) {
  return texture->GetDefaultView(Diligent::TEXTURE_VIEW_UNORDERED_ACCESS);
}

// Keeps `texture` while it has this size and format, and makes it anew otherwise. Null on failure.
[[nodiscard]] inline Diligent::ITexture* EnsureTexture(Diligent::RefCntAutoPtr<Diligent::ITexture>& texture,
                                                       Diligent::IRenderDevice* device, const char* name, Extent size,
                                                       Diligent::TEXTURE_FORMAT format,
                                                       Diligent::BIND_FLAGS bindFlags) {
  if (!texture || SizeOf(texture) != size || texture->GetDesc().Format != format) {
    texture = {};  // First, so that the two never take memory at once.
    texture = MakeTexture(device, name, size.width, size.height, format, bindFlags);
  }
  return texture;
}

}  // namespace lumabridge
