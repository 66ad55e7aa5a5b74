#include "lumabridge/src/resources/texture_hash.h"

#include <gmock/gmock.h>

#include <ostream>

namespace lumabridge {

void PrintTo(const ByteRange& range, std::ostream* out) { *out << "[" << range.begin << ", " << range.end << ")"; }

namespace {

using namespace rex::graphics;
using xenos::TextureFormat;

// Tiled, with a tail from level 3 on.
constexpr TextureShape kMipped{
    .width = 128, .height = 128, .tiled = true, .format = TextureFormat::k_8, .packedMips = true, .maxLevel = 7};

TEST(MipRanges, BlocksOfABytesPerBlockOtherThanAPowerOfTwoAreNotPickedOut) {
  TextureShape shape = kMipped;
  shape.format = TextureFormat::k_32_32_32_FLOAT;
  const TextureLayout layout = GetTextureLayout(shape);
  EXPECT_THAT(FindMipRanges(shape, layout), testing::ElementsAre(ByteRange{0, layout.mipsTotalExtentBytes}));
}

// A layout whose mip area ends among the tail's blocks: no range may reach past it.
TEST(MipRanges, EndAtTheMipsExtent) {
  TextureLayout layout = GetTextureLayout(kMipped);
  const std::vector<ByteRange> whole = FindMipRanges(kMipped, layout);
  ASSERT_GE(whole.size(), 3u);
  const ByteRange& cut = whole[whole.size() - 2];
  layout.mipsTotalExtentBytes = cut.begin + 1;

  std::vector<ByteRange> expected(whole.begin(), whole.end() - 2);
  expected.push_back({cut.begin, cut.begin + 1});
  EXPECT_EQ(FindMipRanges(kMipped, layout), expected);
}

}  // namespace
}  // namespace lumabridge
