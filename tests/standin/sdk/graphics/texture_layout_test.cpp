/*
 * Checks how a guest texture's six fetch words are read and where its blocks lie in memory. Some
 * results are compared with fixed numbers. The sweep at the end instead walks the blocks of
 * several shapes, level by level, and requires for each a place of its own within the computed
 * extents.
 */
#include <gtest/gtest.h>
#include <rex/graphics/registers.h>
#include <rex/graphics/texture_layout.h>

#include <set>

namespace rex::graphics {
namespace {

using xenos::Dimension;
using xenos::MakeSwizzle;
using xenos::TextureFormat;

// The words are written out by hand, so that a compiler that packs bit fields otherwise is caught.
TEST(TextureFetch, FieldsLieWhereTheGuestPutsThem) {
  RegisterFile registers;
  // Sizes are stored less one: the third word holds 1279 in its low 13 bits, 719 in the next 13
  // and 2 in the top 6, for 1280 by 720 by 3.
  const xenos::TextureFetchWords words{0x8A000002, 0x12345092, 0x0859E4FF, 0x0AA80C14, 0x00000091, 0x0ABCDA01};
  // Each fetch constant takes six words, so number 3 starts 18 registers in.
  std::ranges::copy(words, &registers[0x4800 + 6 * 3]);
  const xenos::TextureFetch fetch = registers.TextureFetch(3);

  EXPECT_EQ(TextureShape::Of(fetch),
            (TextureShape{Dimension::k2D, 40, 1280, 720, 3, true, TextureFormat::k_DXT1, true, 9}));
  EXPECT_EQ(fetch.BaseAddress(), 0x12345000u);
  EXPECT_EQ(fetch.MipAddress(), 0x0ABCD000u);
  EXPECT_EQ(uint32_t{fetch.swizzle}, MakeSwizzle("BGRA"));
  EXPECT_TRUE(fetch.endian == xenos::Endian::Swap8In32 && fetch.borderColor == xenos::BorderColor::White);
  EXPECT_TRUE(fetch.mipFilter == xenos::TextureFilter::Linear && fetch.anisotropy == xenos::Anisotropy::Max16);
  EXPECT_EQ(GetMipRange(fetch).lowest, 1u);
}

TEST(TextureFetch, SwizzlesCombineAndCarryTheSigns) {
  // The guest's swizzle picks from the host's: A is the fourth letter of BRGG, G, and R the first,
  // B; the constants 0 and 1 stay.
  EXPECT_EQ(GuestToHostSwizzle(MakeSwizzle("AR01"), MakeSwizzle("BRGG")), MakeSwizzle("GB01"));
  // The signs are two bits per component from R up and move with it: from the lowest pair, B
  // brings 11, R 01, the constant 1 gives 00 and G 10.
  EXPECT_EQ(SwizzleSigns(xenos::TextureFetch{.signs = 0b00'11'10'01, .swizzle = MakeSwizzle("BR1G")}), 0b10'00'01'11);
}

TEST(TextureLayout, MatchesSizesWorkedOutByHand) {
  EXPECT_EQ(TiledOffset2D(3, 1, 64, 2), 7u * 4);
  EXPECT_EQ(TiledOffset2D(33, 34, 64, 3), (3u * 1024 + 9) * 8);

  // A pitch of 40 counts units of 32 texels, 1280 in all at 4 bytes each; tiled rows are rounded
  // up to a multiple of 32, from 720 to 736.
  const TextureLayout screen = GetTextureLayout({.pitch = 40, .width = 1280, .height = 720, .tiled = true});
  EXPECT_EQ(screen.base.rowPitchBytes, 5120u);
  EXPECT_EQ(screen.base.dataExtentBytes, 5120u * 736);

  const TextureLayout mipped = GetTextureLayout({.width = 128, .height = 64, .packedMips = true, .maxLevel = 7});
  EXPECT_EQ(mipped.base.dataExtentBytes, 128u * 64 * 4);
  EXPECT_EQ(mipped.packedLevel, 3u);
  EXPECT_EQ(mipped.mipOffsets[3], 64u * 32 * 4 + 32 * 32 * 4);

  // 8192 * 8192 * 64 texels of 16 bytes are 2^36 bytes, past 32 bits, so the extent stays at the
  // largest value.
  const TextureShape huge{
      .width = 8192, .height = 8192, .depthOrArraySize = 64, .format = TextureFormat::k_32_32_32_32_FLOAT};
  EXPECT_EQ(GetTextureLayout(huge).base.dataExtentBytes, 0xFFFFFFFF);
}

void ExpectEveryBlockHasItsOwnPlace(const TextureShape& shape) {
  const TextureLayout layout = GetTextureLayout(shape);
  const FormatInfo& format = GetFormatInfo(shape.format);
  // Offsets into the base and into the mips count from separate starts, so the flag keeps level 0
  // apart from the rest.
  std::set<std::pair<bool, uint32_t>> taken;
  for (uint32_t level = 0; level <= shape.maxLevel; ++level) {
    const uint32_t across = format.BlocksAcross(LevelSize(shape.width, level));
    const uint32_t plane = across * format.BlocksDown(LevelSize(shape.height, level));
    for (uint32_t slice = 0; slice < shape.ArraySize(); ++slice) {
      for (uint32_t i = 0; i < plane * LevelSize(shape.Depth(), level); ++i) {
        const uint32_t offset =
            GetBlockOffset(shape, layout, level, slice, {i % across, i % plane / across, i / plane});
        ASSERT_LE(offset + format.BytesPerBlock(),
                  level == 0 ? layout.base.dataExtentBytes : layout.mipsTotalExtentBytes);
        ASSERT_TRUE(taken.emplace(level == 0, offset).second) << "level " << level << ", block " << i;
      }
    }
  }
}

TEST(TextureLayout, NoTwoBlocksShareAPlaceAndAllLieWithinTheExtents) {
  const TextureShape kShapes[] = {
      {.pitch = 5, .width = 70, .height = 35, .depthOrArraySize = 2, .maxLevel = 6},
      {.width = 16, .height = 16, .maxLevel = 4},
      {.width = 2, .height = 256, .maxLevel = 8},
      {.dimension = Dimension::k3D, .width = 12, .height = 9, .depthOrArraySize = 40, .maxLevel = 5},
  };
  for (TextureShape shape : kShapes) {
    for (const TextureFormat format : {TextureFormat::k_8, TextureFormat::k_Cr_Y1_Cb_Y0_REP, TextureFormat::k_DXT4_5}) {
      for (const int variant : {0, 1, 2, 3}) {
        shape.format = format;
        // Bit 0 of the variant tiles the shape and bit 1 packs its mips, which gives all four
        // combinations.
        shape.tiled = variant & 1;
        shape.packedMips = variant & 2;
        SCOPED_TRACE(testing::Message() << shape.width << " wide, " << GetFormatInfo(format).name << ", variant "
                                        << variant);
        ExpectEveryBlockHasItsOwnPlace(shape);
      }
    }
  }
}

}  // namespace
}  // namespace rex::graphics
