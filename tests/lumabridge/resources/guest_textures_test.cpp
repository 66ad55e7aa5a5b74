/*
 * Runs guest textures from the fetch constant through loading to the texels a shader reads. A test
 * describes a texture, stores guest bytes, binds it and samples the result, while the load
 * counters show whether a conversion took place. The cases cover stores into single levels,
 * rewrites without a change, pages without a watch, resolves lying over the texture, and bindings
 * that cannot be served. NextFrame separates frames where a change has to be seen by a later one.
 */
#include <gmock/gmock.h>

#include "tests/lumabridge/resources/texture_fixture.h"

namespace lumabridge {
namespace {

using namespace rex::graphics;
using testing::Each;
using testing::FloatEq;
using xenos::Dimension;
using xenos::TextureFormat;

// Its tail begins at level 3.
constexpr TextureShape kMipped{
    .width = 128, .height = 128, .tiled = true, .format = TextureFormat::k_8, .packedMips = true, .maxLevel = 7};

// The load as the SDK's texture cache asks for it.
struct LoadCaller : TextureCache {
  // Naming the protected member through the derived class is what makes it accessible. The pointer
  // still has the type of a TextureCache member, so it can be applied to a cache that is no
  // LoadCaller.
  static bool Load(TextureCache& cache, Texture& texture, bool base, bool mips) {
    return (cache.*&LoadCaller::LoadTextureDataFromResidentMemoryImpl)(texture, base, mips);
  }
};

class GuestTexturesTest : public test::TexturesTest {
 protected:
  // One byte per texel, so this fits kMipped only: level 3 takes 16 * 16 bytes, level 7 a single
  // one.
  void FillLevel(uint32_t level, uint8_t value) {
    StoreLevel(level, base::Bytes((128 >> level) * (128 >> level), value));
  }
  // A k_8 texel repeats its value in all four components, so each must equal value / 255, as 51
  // gives 0.2.
  static auto IsAll(uint8_t value) { return Each(Each(FloatEq(value / 255.f))); }
  const GuestTextures::Statistics& Statistics() { return textures->GetStatistics(); }
};

TEST_F(GuestTexturesTest, AStoreIntoAnyOneLevelShowsInTheNextFrame) {
  device().recordQueue->SetThreaded(true);
  Describe(kMipped, Endian::Swap8In32);
  Bind();
  for (uint32_t level = 0; level <= kMipped.maxLevel; ++level) {
    const uint64_t bytesBefore = Statistics().loadBytes;
    FillLevel(level, 51);
    NextFrame();
    EXPECT_THAT(Sample(Bind(), level), IsAll(51)) << "level " << level;
    // The base alone, or the mips alone.
    EXPECT_EQ(Statistics().loadBytes - bytesBefore, level == 0 ? 128u * 128 : 64 * 64 + 32 * 32 + 32 * 16);
  }
}

TEST_F(GuestTexturesTest, UnchangedBytesAndTheTailsGapsAreNotConvertedAgain) {
  Describe(kMipped);
  FillLevel(0, 1);
  FillLevel(2, 2);
  Bind();
  const uint64_t uploads = mirror->UploadCount();
  NextFrame();
  Bind();
  // Without a store nothing is outdated, so there is not even a load to skip.
  EXPECT_EQ(Statistics().loadsSkipped, 0u);

  FillLevel(0, 1);
  FillLevel(2, 2);
  Bind();
  EXPECT_EQ(mirror->UploadCount(), uploads);

  // The last byte of the mip extent lies in a gap of the tail. It does change guest memory, yet no
  // texel comes from it.
  GuestStore(kMips + GetTextureLayout(kMipped).mipsTotalExtentBytes - 1, base::Bytes{9});
  Bind();
  EXPECT_EQ(Statistics().loadsSkipped, 2u);
  EXPECT_EQ(Statistics().loads, 1u);
}

TEST_F(GuestTexturesTest, MipsAskedForOfATextureWithoutThemAreNoLoad) {
  Describe({.width = 16, .height = 16});
  Bind();
  ASSERT_EQ(Statistics().loads, 1u);
  const uint64_t bytes = Statistics().loadBytes;
  // Calls the load directly with mips alone. It reports success, as there is nothing to do, and
  // leaves the counters as they were.
  EXPECT_TRUE(LoadCaller::Load(*textures, *textures->BindingAt(0).texture, false, true));
  EXPECT_EQ(Statistics().loads, 1u);
  EXPECT_EQ(Statistics().loadBytes, bytes);
}

TEST_F(GuestTexturesTest, ATextureOverUnwatchedPagesSeesLaterStores) {
  Describe(kMipped);
  for (uint8_t frame = 0; frame < 8; ++frame) {
    FillLevel(0, frame);
    mirror->RequestRange(kBase, 128 * 128);
  }
  // The base takes 128 * 128 = 16384 bytes, which is four pages. From here on no watch reports a
  // store, so each frame has to find the new value itself.
  ASSERT_EQ(mirror->UnwatchedPages(), 4u);
  for (uint8_t value = 100; value < 120; ++value) {
    FillLevel(0, value);
    NextFrame();
    ASSERT_THAT(Sample(Bind()), IsAll(value));
  }
}

TEST_F(GuestTexturesTest, BindingsFollowTheFetchConstant) {
  Describe({.format = TextureFormat::k_8_8_8_8});
  StoreLevel(0, base::Bytes{0x81, 0, 0x7F, 0});
  // Signed bytes: 0x81 is -127 and gives -1, 0x7F is 127 and gives 1.
  EXPECT_EQ(Sample(Bind(/*isSigned=*/true)), (std::vector<test::Color>{{-1, 0, 1, 0}}));
  const uint64_t epoch = textures->Epoch();
  Bind();
  // Binding the same constant again must not advance the epoch, whereas the cube below must.
  EXPECT_EQ(textures->Epoch(), epoch);

  Describe({.dimension = Dimension::Cube});
  EXPECT_EQ(Bind()->GetTexture()->GetDesc().ArraySize, 6u);
  EXPECT_GT(textures->Epoch(), epoch);
  bool mismatch = false;
  EXPECT_FALSE(textures->BindingTexture(0, Dimension::k2D, false, mismatch));
  EXPECT_TRUE(mismatch);

  Describe({.dimension = Dimension::k1D, .width = 8});
  Bind();
  // A 1D texture may stand in for a 2D one, unlike the cube above.
  EXPECT_TRUE(textures->BindingTexture(0, Dimension::k2D, false, mismatch));

  Describe({.format = TextureFormat::k_32_32_32_FLOAT});
  EXPECT_FALSE(Bind());
  EXPECT_EQ(textures->BindingAt(0).swizzle, 0x924u);
  EXPECT_EQ(Statistics().notCreated, 1u);
}

TEST_F(GuestTexturesTest, ATextureThatLeavesPhysicalMemoryIsNeitherReadNorLoaded) {
  const test::ScopedFlag logged("lumabridge_texture_log", "true");
  // 64 * 32 texels of four bytes take two pages, but only one is left before the end of memory.
  Describe({.width = 64, .height = 32}, Endian::None, GuestMemory::kSize - kPage);
  Bind();
  EXPECT_TRUE(textures->BindingAt(0).texture->BaseOutdated());
  EXPECT_EQ(Statistics().loads, 0u);
  EXPECT_FALSE(log.Contains("k_8_8_8_8"));
}

TEST_F(GuestTexturesTest, NothingIsLoadedUnderAResolveUntilItIsGone) {
  ResolvedTexture* resolve = resolves.GetOrCreate({.address = kBase, .format = 2, .width = 128, .height = 128});
  resolves.NoteResolve(*resolve, 128 * 128);
  Describe(kMipped);
  Bind();
  EXPECT_EQ(Statistics().loads, 0u);

  // The store goes through the watched view and thereby ends the resolve, so the next Bind loads
  // from guest memory.
  FillLevel(0, 77);
  EXPECT_THAT(Sample(Bind()), IsAll(77));
}

TEST_F(GuestTexturesTest, TheScratchBufferMayGrowWhileEarlierLoadsWait) {
  // The delay keeps the first load waiting while the second, of 5 MB instead of 16 KB, asks for a
  // larger buffer. The first must still find its own bytes.
  device().recordQueue->SetDelay(1000);
  Describe(kMipped);
  FillLevel(0, 5);
  Diligent::ITextureView* small = Bind();

  constexpr uint32_t kLargeBase = 0x400000, kWidth = 1024, kHeight = 1280;
  GuestStore(kLargeBase, base::Bytes(kWidth * kHeight * 4, 6));
  Describe({.width = kWidth, .height = kHeight}, Endian::None, kLargeBase);
  EXPECT_EQ(Read<uint32_t>(Bind()->GetTexture()).texels.back(), 0x06060606u);
  EXPECT_THAT(Read<uint8_t>(small->GetTexture()).texels, Each(5));
}

}  // namespace
}  // namespace lumabridge
