// The host texture formats that stand for the guest's.
#pragma once

#include <Diligent/texture_format.h>
#include <rex/graphics/texture_layout.h>
#include <rex/graphics/texture_load_shaders.h>

#include <cstdint>

namespace lumabridge {

struct HostFormat {
  Diligent::TEXTURE_FORMAT format = Diligent::TEX_FORMAT_UNKNOWN;
  rex::graphics::LoadShader loadShader = rex::graphics::LoadShader::None;
  // For each component of the guest format, the host component that holds it.
  uint32_t swizzle = rex::graphics::xenos::kSwizzleIdentity;
  // With a signed form, the texture is made typeless so that it can have both views.
  Diligent::TEXTURE_FORMAT signedFormat = Diligent::TEX_FORMAT_UNKNOWN;
  Diligent::TEXTURE_FORMAT typelessFormat = Diligent::TEX_FORMAT_UNKNOWN;

  // Whether the host texture keeps the guest's compressed blocks as they are.
  [[nodiscard]] bool BlockCompressed() const { return Diligent::GetTextureFormatAttribs(format).BlockSize > 1; }
};

// A compressed texture is decompressed when the GPU has no BC formats or its base level is not made of whole blocks.
[[nodiscard]] const HostFormat& ChooseHostFormat(const rex::graphics::TextureShape& shape, bool bcSupported);

}  // namespace lumabridge
