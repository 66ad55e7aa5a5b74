#pragma once

#include <cstdint>

namespace Diligent {

// The values are stored in pipeline files and written to the log. Components are named from the lowest bits up.
// A typeless texture is viewed as its unsigned normalised form by default, and as its signed form on request.
enum TEXTURE_FORMAT : uint16_t {
  TEX_FORMAT_UNKNOWN = 0,
  TEX_FORMAT_RGBA32_FLOAT = 2,
  TEX_FORMAT_RGBA16_TYPELESS = 9,
  TEX_FORMAT_RGBA16_FLOAT = 10,
  TEX_FORMAT_RGBA16_UNORM = 11,
  TEX_FORMAT_RGBA16_SNORM = 13,
  TEX_FORMAT_RG32_FLOAT = 16,
  TEX_FORMAT_D32_FLOAT_S8X24_UINT = 20,
  TEX_FORMAT_X32_TYPELESS_G8X24_UINT = 22,  // A view of the stencil, which shaders read as red.
  TEX_FORMAT_RGB10A2_UNORM = 24,
  TEX_FORMAT_R11G11B10_FLOAT = 26,
  TEX_FORMAT_RGBA8_TYPELESS = 27,
  TEX_FORMAT_RGBA8_UNORM = 28,
  TEX_FORMAT_RGBA8_UNORM_SRGB = 29,
  TEX_FORMAT_RGBA8_SNORM = 31,
  TEX_FORMAT_RG16_TYPELESS = 33,
  TEX_FORMAT_RG16_FLOAT = 34,
  TEX_FORMAT_RG16_UNORM = 35,
  TEX_FORMAT_RG16_SNORM = 37,
  TEX_FORMAT_D32_FLOAT = 40,
  TEX_FORMAT_R32_FLOAT = 41,
  TEX_FORMAT_R32_UINT = 42,
  TEX_FORMAT_D24_UNORM_S8_UINT = 45,
  TEX_FORMAT_X24_TYPELESS_G8_UINT = 47,  // A view of the stencil, which shaders read as red.
  TEX_FORMAT_RG8_TYPELESS = 48,
  TEX_FORMAT_RG8_UNORM = 49,
  TEX_FORMAT_RG8_SNORM = 51,
  TEX_FORMAT_R16_TYPELESS = 53,
  TEX_FORMAT_R16_FLOAT = 54,
  TEX_FORMAT_R16_UNORM = 56,
  TEX_FORMAT_R16_SNORM = 58,
  TEX_FORMAT_R8_TYPELESS = 60,
  TEX_FORMAT_R8_UNORM = 61,
  TEX_FORMAT_R8_SNORM = 63,
  TEX_FORMAT_BC1_UNORM = 71,
  TEX_FORMAT_BC2_UNORM = 74,
  TEX_FORMAT_BC3_UNORM = 77,
  TEX_FORMAT_BC4_UNORM = 80,
  TEX_FORMAT_BC5_UNORM = 83,
  TEX_FORMAT_B5G6R5_UNORM = 85,
  TEX_FORMAT_B5G5R5A1_UNORM = 86,
  TEX_FORMAT_BGRA8_UNORM = 87,
  TEX_FORMAT_BGRA8_UNORM_SRGB = 91,
};

enum COMPONENT_TYPE : uint8_t {
  COMPONENT_TYPE_UNDEFINED,
  COMPONENT_TYPE_FLOAT,
  COMPONENT_TYPE_SNORM,
  COMPONENT_TYPE_UNORM,
  COMPONENT_TYPE_UNORM_SRGB,
  COMPONENT_TYPE_UINT,
  COMPONENT_TYPE_DEPTH,
  COMPONENT_TYPE_DEPTH_STENCIL,
  COMPONENT_TYPE_COMPRESSED,
};

struct TextureFormatAttribs {
  const char* Name;  // The enumerator's: "TEX_FORMAT_RGBA8_UNORM".
  TEXTURE_FORMAT Format;
  COMPONENT_TYPE ComponentType;
  uint8_t ElementSize;  // Bytes of one texel, or of one block of a compressed format.
  uint8_t BlockSize;    // Texels along a block's side: 4 when compressed, else 1.
  bool IsTypeless;
};

// Those of TEX_FORMAT_UNKNOWN for a number that is no format.
const TextureFormatAttribs& GetTextureFormatAttribs(TEXTURE_FORMAT format);

}  // namespace Diligent
