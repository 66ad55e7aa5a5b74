/*
 * Looks up texture formats in one table that pairs each with its attributes and its Vulkan format,
 * and works out the sizes of mip levels from those attributes. FindRow searches by halves, so the
 * rows must stay sorted by format number, which is checked at compile time. A number that is not
 * in the table gets the first row, with size 0 and an undefined Vulkan format.
 */
#include "standin/engine/core/formats.h"

#include <algorithm>

namespace Diligent {
namespace {

struct FormatRow {
  TextureFormatAttribs attribs;
  VkFormat vulkan;
};

// The size is in bytes for each texel, or for each block of 4 by 4 texels when the type is
// compressed. An undefined type marks a typeless format only if it has a size, which keeps the
// UNKNOWN row from counting as one.
constexpr FormatRow MakeRow(const char* name, TEXTURE_FORMAT format, VkFormat vulkan, COMPONENT_TYPE type,
                            uint8_t size) {
  const uint8_t blockSize = type == COMPONENT_TYPE_COMPRESSED ? 4 : 1;
  return {{name, format, type, size, blockSize, type == COMPONENT_TYPE_UNDEFINED && size != 0}, vulkan};
}

#define FORMAT(name, vulkan, type, size) \
  MakeRow("TEX_FORMAT_" #name, TEX_FORMAT_##name, VK_FORMAT_##vulkan, COMPONENT_TYPE_##type, size)

constexpr FormatRow kFormats[] = {
    FORMAT(UNKNOWN, UNDEFINED, UNDEFINED, 0),
    FORMAT(RGBA32_FLOAT, R32G32B32A32_SFLOAT, FLOAT, 16),
    FORMAT(RGBA16_TYPELESS, R16G16B16A16_UNORM, UNDEFINED, 8),
    FORMAT(RGBA16_FLOAT, R16G16B16A16_SFLOAT, FLOAT, 8),
    FORMAT(RGBA16_UNORM, R16G16B16A16_UNORM, UNORM, 8),
    FORMAT(RGBA16_SNORM, R16G16B16A16_SNORM, SNORM, 8),
    FORMAT(RG32_FLOAT, R32G32_SFLOAT, FLOAT, 8),
    FORMAT(D32_FLOAT_S8X24_UINT, D32_SFLOAT_S8_UINT, DEPTH_STENCIL, 8),
    FORMAT(X32_TYPELESS_G8X24_UINT, D32_SFLOAT_S8_UINT, DEPTH_STENCIL, 8),
    FORMAT(RGB10A2_UNORM, A2B10G10R10_UNORM_PACK32, UNORM, 4),
    FORMAT(R11G11B10_FLOAT, B10G11R11_UFLOAT_PACK32, FLOAT, 4),
    FORMAT(RGBA8_TYPELESS, R8G8B8A8_UNORM, UNDEFINED, 4),
    FORMAT(RGBA8_UNORM, R8G8B8A8_UNORM, UNORM, 4),
    FORMAT(RGBA8_UNORM_SRGB, R8G8B8A8_SRGB, UNORM_SRGB, 4),
    FORMAT(RGBA8_SNORM, R8G8B8A8_SNORM, SNORM, 4),
    FORMAT(RG16_TYPELESS, R16G16_UNORM, UNDEFINED, 4),
    FORMAT(RG16_FLOAT, R16G16_SFLOAT, FLOAT, 4),
    FORMAT(RG16_UNORM, R16G16_UNORM, UNORM, 4),
    FORMAT(RG16_SNORM, R16G16_SNORM, SNORM, 4),
    FORMAT(D32_FLOAT, D32_SFLOAT, DEPTH, 4),
    FORMAT(R32_FLOAT, R32_SFLOAT, FLOAT, 4),
    FORMAT(R32_UINT, R32_UINT, UINT, 4),
    FORMAT(D24_UNORM_S8_UINT, D24_UNORM_S8_UINT, DEPTH_STENCIL, 4),
    FORMAT(X24_TYPELESS_G8_UINT, D24_UNORM_S8_UINT, DEPTH_STENCIL, 4),
    FORMAT(RG8_TYPELESS, R8G8_UNORM, UNDEFINED, 2),
    FORMAT(RG8_UNORM, R8G8_UNORM, UNORM, 2),
    FORMAT(RG8_SNORM, R8G8_SNORM, SNORM, 2),
    FORMAT(R16_TYPELESS, R16_UNORM, UNDEFINED, 2),
    FORMAT(R16_FLOAT, R16_SFLOAT, FLOAT, 2),
    FORMAT(R16_UNORM, R16_UNORM, UNORM, 2),
    FORMAT(R16_SNORM, R16_SNORM, SNORM, 2),
    FORMAT(R8_TYPELESS, R8_UNORM, UNDEFINED, 1),
    FORMAT(R8_UNORM, R8_UNORM, UNORM, 1),
    FORMAT(R8_SNORM, R8_SNORM, SNORM, 1),
    FORMAT(BC1_UNORM, BC1_RGBA_UNORM_BLOCK, COMPRESSED, 8),
    FORMAT(BC2_UNORM, BC2_UNORM_BLOCK, COMPRESSED, 16),
    FORMAT(BC3_UNORM, BC3_UNORM_BLOCK, COMPRESSED, 16),
    FORMAT(BC4_UNORM, BC4_UNORM_BLOCK, COMPRESSED, 8),
    FORMAT(BC5_UNORM, BC5_UNORM_BLOCK, COMPRESSED, 16),
    FORMAT(B5G6R5_UNORM, R5G6B5_UNORM_PACK16, UNORM, 2),
    FORMAT(B5G5R5A1_UNORM, A1R5G5B5_UNORM_PACK16, UNORM, 2),
    FORMAT(BGRA8_UNORM, B8G8R8A8_UNORM, UNORM, 4),
    FORMAT(BGRA8_UNORM_SRGB, B8G8R8A8_SRGB, UNORM_SRGB, 4),
};

#undef FORMAT

constexpr auto kFormatOfRow = [](const FormatRow& row) { return row.attribs.Format; };
static_assert(std::ranges::is_sorted(kFormats, {}, kFormatOfRow));

const FormatRow& FindRow(TEXTURE_FORMAT format) {
  const FormatRow* row = std::ranges::lower_bound(kFormats, format, {}, kFormatOfRow);
  // The search stops at the first row that is not below the format, which for a missing number is
  // a different row or the end.
  return row != std::end(kFormats) && row->attribs.Format == format ? *row : kFormats[0];
}

}  // namespace

const TextureFormatAttribs& GetTextureFormatAttribs(TEXTURE_FORMAT format) { return FindRow(format).attribs; }

MipLevelProperties GetMipLevelProperties(const TextureDesc& desc, uint32_t level) {
  const TextureFormatAttribs& format = GetTextureFormatAttribs(desc.Format);
  // Shifting a 32-bit number by 32 or more is undefined, so such levels are taken as 1. A width of
  // 100 is 12 at level 3 and 1 from level 6 on.
  const auto shrunk = [&](uint32_t size) { return level < 32 ? std::max(size >> level, 1u) : 1u; };
  // A partly covered block counts as a whole one: 6 texels of a compressed format take (6 + 3) / 4
  // = 2 blocks.
  const auto blocks = [&](uint64_t texels) { return (texels + format.BlockSize - 1) / format.BlockSize; };

  // Only a 3D texture loses depth from level to level; for others the sizes are those of a single
  // slice.
  MipLevelProperties mip{.LogicalWidth = shrunk(desc.Width),
                         .LogicalHeight = shrunk(desc.Height),
                         .Depth = desc.Type == RESOURCE_DIM_TEX_3D ? shrunk(desc.Depth) : 1};
  // At level 3 a BC1 texture of 100 by 100 is 12 by 12 texels, or 3 by 3 blocks of 8 bytes, so a
  // row is 24 bytes and a slice 72.
  mip.RowSize = blocks(mip.LogicalWidth) * format.ElementSize;
  mip.DepthSliceSize = mip.RowSize * blocks(mip.LogicalHeight);
  mip.MipSize = mip.DepthSliceSize * mip.Depth;
  return mip;
}

namespace vulkan {

VkFormat ToVkFormat(TEXTURE_FORMAT format) { return FindRow(format).vulkan; }

TEXTURE_FORMAT DefaultViewFormat(TEXTURE_FORMAT format) {
  const FormatRow& row = FindRow(format);
  if (!row.attribs.IsTypeless) return format;
  const auto isTypedForm = [&](const FormatRow& each) { return each.vulkan == row.vulkan && !each.attribs.IsTypeless; };
  // RGBA16_TYPELESS shares its Vulkan format with RGBA16_UNORM and so becomes that. The result of
  // the search is not checked, so each typeless row needs a typed row with the same Vulkan format.
  return std::ranges::find_if(kFormats, isTypedForm)->attribs.Format;
}

// This goes by the engine's format because the Vulkan one can't tell a stencil view from the whole
// texture: D24_UNORM_S8_UINT and X24_TYPELESS_G8_UINT share theirs. A new depth format needs a
// case here, or it counts as colour.
VkImageAspectFlags AspectsOf(TEXTURE_FORMAT format) {
  switch (format) {
    case TEX_FORMAT_D32_FLOAT: return VK_IMAGE_ASPECT_DEPTH_BIT;
    case TEX_FORMAT_D24_UNORM_S8_UINT:
    case TEX_FORMAT_D32_FLOAT_S8X24_UINT: return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    case TEX_FORMAT_X24_TYPELESS_G8_UINT:
    case TEX_FORMAT_X32_TYPELESS_G8X24_UINT: return VK_IMAGE_ASPECT_STENCIL_BIT;
    default: return VK_IMAGE_ASPECT_COLOR_BIT;
  }
}

}  // namespace vulkan
}  // namespace Diligent
