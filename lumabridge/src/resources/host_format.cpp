/*
 * Maps each guest texture format to the host format, load shader and swizzle that stand for it.
 * Two tables, built at compile time and indexed by the guest format's number, hold the answers:
 * the usual host formats, and decompressed substitutes for those that are block-compressed on the
 * host. ChooseHostFormat picks between them from the texture's size and the GPU's support for BC.
 */
#include "lumabridge/src/resources/host_format.h"

#include <array>
#include <initializer_list>

namespace lumabridge {
namespace {

using namespace Diligent;
using rex::graphics::xenos::MakeSwizzle;
using rex::graphics::xenos::TextureFormat;
using enum rex::graphics::LoadShader;
using enum TextureFormat;

// Formats with fewer than four components repeat their last one in the remaining places, so a
// two-component format reads as R, G, G, G.
constexpr uint32_t kRRRR = MakeSwizzle("RRRR");
constexpr uint32_t kRGGG = MakeSwizzle("RGGG");
constexpr uint32_t kRGBB = MakeSwizzle("RGBB");
constexpr uint32_t kRGBA = MakeSwizzle("RGBA");

struct Row {
  std::initializer_list<TextureFormat> guestFormats;
  HostFormat host;
};

// Spreads each row over all the guest formats it lists. A format that no row names keeps the
// defaults of HostFormat, with LoadShader::None, and ChooseHostFormat relies on that. If two rows
// named the same format, the later would win.
constexpr auto ByGuestFormat(std::initializer_list<Row> rows) {
  std::array<HostFormat, rex::graphics::xenos::kTextureFormatCount> table;
  for (const Row& row : rows) {
    for (const TextureFormat format : row.guestFormats) table[static_cast<size_t>(format)] = row.host;
  }
  return table;
}

// The values of a row follow the order of HostFormat's fields. Rows that stop after the swizzle
// have no signed form, so their textures are made in the format itself. k_8_8 has one: its texture
// is RG8_TYPELESS, with a UNORM and a SNORM view. A swizzle such as "BRGG" says that the guest's
// first component is in the host's blue, the second in red and the third in green.
constexpr auto kHostFormats = ByGuestFormat({
    {{k_8, k_8_A}, {TEX_FORMAT_R8_UNORM, Copy8, kRRRR, TEX_FORMAT_R8_SNORM, TEX_FORMAT_R8_TYPELESS}},
    {{k_8_8}, {TEX_FORMAT_RG8_UNORM, Copy16, kRGGG, TEX_FORMAT_RG8_SNORM, TEX_FORMAT_RG8_TYPELESS}},
    {{k_8_8_8_8, k_8_8_8_8_AS_16_16_16_16},
     {TEX_FORMAT_RGBA8_UNORM, Copy32, kRGBA, TEX_FORMAT_RGBA8_SNORM, TEX_FORMAT_RGBA8_TYPELESS}},
    {{k_16}, {TEX_FORMAT_R16_UNORM, Copy16, kRRRR, TEX_FORMAT_R16_SNORM, TEX_FORMAT_R16_TYPELESS}},
    {{k_16_16}, {TEX_FORMAT_RG16_UNORM, Copy32, kRGGG, TEX_FORMAT_RG16_SNORM, TEX_FORMAT_RG16_TYPELESS}},
    {{k_16_16_16_16}, {TEX_FORMAT_RGBA16_UNORM, Copy64, kRGBA, TEX_FORMAT_RGBA16_SNORM, TEX_FORMAT_RGBA16_TYPELESS}},

    {{k_1_5_5_5}, {TEX_FORMAT_B5G5R5A1_UNORM, R5G5B5A1ToB5G5R5A1, kRGBA}},
    {{k_5_6_5}, {TEX_FORMAT_RGBA8_UNORM, R5G6B5ToRgba8, kRGBB}},
    {{k_6_5_5}, {TEX_FORMAT_B5G6R5_UNORM, R5G5B6ToB5G6R5, MakeSwizzle("BRGG")}},
    {{k_4_4_4_4}, {TEX_FORMAT_RGBA8_UNORM, R4G4B4A4ToRgba8, kRGBA}},
    {{k_2_10_10_10, k_2_10_10_10_AS_16_16_16_16}, {TEX_FORMAT_RGB10A2_UNORM, Copy32, MakeSwizzle("BGRA")}},
    {{k_10_11_11, k_10_11_11_AS_16_16_16_16}, {TEX_FORMAT_RGBA16_UNORM, R11G11B10ToRgba16, kRGBB}},
    {{k_11_11_10, k_11_11_10_AS_16_16_16_16}, {TEX_FORMAT_RGBA16_UNORM, R10G11B11ToRgba16, kRGBB}},
    {{k_Cr_Y1_Cb_Y0_REP}, {TEX_FORMAT_RGBA8_UNORM, Gbgr8ToRgb8, kRGBB}},
    {{k_Y1_Cr_Y0_Cb_REP}, {TEX_FORMAT_RGBA8_UNORM, Bgrg8ToRgb8, kRGBB}},

    {{k_24_8}, {TEX_FORMAT_R32_FLOAT, DepthUnorm, kRRRR}},
    {{k_24_8_FLOAT}, {TEX_FORMAT_R32_FLOAT, DepthFloat, kRRRR}},
    {{k_16_EXPAND, k_16_FLOAT}, {TEX_FORMAT_R16_FLOAT, Copy16, kRRRR}},
    {{k_16_16_EXPAND, k_16_16_FLOAT}, {TEX_FORMAT_RG16_FLOAT, Copy32, kRGGG}},
    {{k_16_16_16_16_EXPAND, k_16_16_16_16_FLOAT}, {TEX_FORMAT_RGBA16_FLOAT, Copy64, kRGBA}},
    {{k_32_FLOAT}, {TEX_FORMAT_R32_FLOAT, Copy32, kRRRR}},
    {{k_32_32_FLOAT}, {TEX_FORMAT_RG32_FLOAT, Copy64, kRGGG}},
    {{k_32_32_32_32_FLOAT}, {TEX_FORMAT_RGBA32_FLOAT, Copy128, kRGBA}},

    {{k_DXT1, k_DXT1_AS_16_16_16_16}, {TEX_FORMAT_BC1_UNORM, Copy64, kRGBA}},
    {{k_DXT2_3, k_DXT2_3_AS_16_16_16_16}, {TEX_FORMAT_BC2_UNORM, Copy128, kRGBA}},
    {{k_DXT4_5, k_DXT4_5_AS_16_16_16_16}, {TEX_FORMAT_BC3_UNORM, Copy128, kRGBA}},
    {{k_DXT5A}, {TEX_FORMAT_BC4_UNORM, Copy64, kRRRR}},
    {{k_DXN}, {TEX_FORMAT_BC5_UNORM, Copy128, kRGGG}},
    {{k_DXT3A}, {TEX_FORMAT_R8_UNORM, Dxt3a, kRRRR}},
    {{k_CTX1}, {TEX_FORMAT_RG8_UNORM, Ctx1, kRGGG}},
});

// One for each of the block-compressed host formats above.
constexpr auto kDecompressedFormats = ByGuestFormat({
    {{k_DXT1, k_DXT1_AS_16_16_16_16}, {TEX_FORMAT_RGBA8_UNORM, Dxt1ToRgba8, kRGBA}},
    {{k_DXT2_3, k_DXT2_3_AS_16_16_16_16}, {TEX_FORMAT_RGBA8_UNORM, Dxt3ToRgba8, kRGBA}},
    {{k_DXT4_5, k_DXT4_5_AS_16_16_16_16}, {TEX_FORMAT_RGBA8_UNORM, Dxt5ToRgba8, kRGBA}},
    {{k_DXT5A}, {TEX_FORMAT_R8_UNORM, Dxt5aToR8, kRRRR}},
    {{k_DXN}, {TEX_FORMAT_RG8_UNORM, DxnToRg8, kRGGG}},
});

}  // namespace

// The reference points into one of the constant tables, so it stays valid for the whole run. The
// same shape and support give the same entry, which lets creation and loading ask separately.
const HostFormat& ChooseHostFormat(const rex::graphics::TextureShape& shape, bool bcSupported) {
  // Nothing checks the range: the format must be below kTextureFormatCount.
  const auto index = static_cast<size_t>(shape.format);
  // No substitute means that there is nothing to choose. This also covers k_DXT3A and k_CTX1,
  // which are compressed for the guest but are decoded to plain host formats in the main table.
  if (kDecompressedFormats[index].loadShader == None) return kHostFormats[index];
  const rex::graphics::FormatInfo& info = rex::graphics::GetFormatInfo(shape.format);
  // Only the base level counts, not the smaller mips. With the 4x4 blocks of DXT1, 64x64 stays
  // BC1, but 66x64 leaves 66 % 4 = 2 texels over and becomes RGBA8.
  const bool wholeBlocks = shape.width % info.blockWidth == 0 && shape.height % info.blockHeight == 0;
  return bcSupported && wholeBlocks ? kHostFormats[index] : kDecompressedFormats[index];
}

}  // namespace lumabridge
