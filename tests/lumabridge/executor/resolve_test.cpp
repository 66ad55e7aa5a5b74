/*
 * Runs resolves, the copies from a render target to a guest texture, and compares the resulting
 * pixels. Most tests clear a surface to a known color, execute a resolve and read back the texture
 * or the target, so an expected value follows from the clear color and the rectangles. Coordinates
 * in commands are in guest pixels; after Start(2) the host's images are twice as large in each
 * direction. ReadBackTest goes one step further and writes the resolved texture into guest memory,
 * where the words are checked.
 */
#include <rex/graphics/texture_layout.h>
#include <rex/memory/memory.h>

#include <cstring>

#include "lumabridge/src/executor/read_back_stage.h"
#include "lumabridge/src/resources/guest_memory.h"
#include "tests/lumabridge/executor/stage_test.h"
#include "tests/support/scoped_flag.h"

namespace lumabridge::renderer {
namespace {

using ResolveTest = StageTest;

TEST_F(ResolveTest, CopiesARectangleToItsPointAndClearsWhatItRead) {
  Start(2);
  clears->ExecuteClear(ColorClear(ColorSurface(), kBlack));
  // Makes the whole texture black first, so texels outside the copied rectangle have a known
  // value.
  resolves->ExecuteResolve(Resolve(ColorSurface()));
  clears->ExecuteClear(ColorClear(ColorSurface(), 0xFF000080));
  clears->ExecuteClear(DepthClear(DepthSurface(kOutput, 100, 1), 1));

  Command resolve = Resolve(ColorSurface());
  resolve.args[arg::resolve::kFlags] = d3d::kResolveClearColor | d3d::kResolveClearDepthStencil;
  resolve.surfaces[kDepthTargetSlot] = DepthSurface(kOutput, 100, 1);
  resolve.z = 0.5;
  // This is the color the source is cleared to after the copy, as 0.5 is its depth; neither may
  // show up in the texture.
  SetColor(resolve, kGreen);
  resolve.hasSourceRect = resolve.hasDestPoint = true;
  resolve.sourceRect = {10, 0, 110, 20};
  resolve.destPoint = {120, 5};  // Leaves room for 40 of the 100 columns.
  // Red 0x80 is halved to 0x40 by the exponent bias and lands in the blue byte, which gives
  // 0x400000. Alpha is masked out of the comparison.
  resolve.copyDestInfo = reg::ToWord(reg::CopyDestInfo{.exponentBias = -1, .swapRedBlue = 1});
  resolves->ExecuteResolve(resolve);

  const auto texture = Read<uint32_t>(Resolved().texture);
  const auto color = ReadTarget(ColorSurface());
  const auto depth = ReadTarget<float>(resolve.surfaces[kDepthTargetSlot]);
  for (uint32_t y = 0; y < 180; ++y) {
    for (uint32_t x = 0; x < 320; ++x) {
      // At twice the size, column 120 becomes 240, and rows 5 to 25 become 10 to 50.
      const bool written = x >= 240 && y >= 10 && y < 50;
      // The clear follows the clipped copy: columns 10 to 50 were read, not 10 to 110, so 20 to
      // 100 change in the target.
      const bool read = x >= 20 && x < 100 && y < 40;
      ASSERT_EQ(texture.At(x, y) & 0xFFFFFF, written ? 0x400000u : 0) << x << ", " << y;
      ASSERT_EQ(color.At(x, y), read ? kGreen : 0xFF000080) << x << ", " << y;
      ASSERT_EQ(depth.At(x, y), read ? 0.5f : 1.0f) << x << ", " << y;
    }
  }
}

TEST_F(ResolveTest, OneThatCannotBeMadeIsSkippedButStillClears) {
  Start();
  xenos::TextureFetch volume = Texture();
  volume.dimension = xenos::Dimension::k3D;
  Command secondLevel = Resolve(ColorSurface());
  secondLevel.args[arg::resolve::kLevel] = 1;
  Command missingSlice = Resolve(ColorSurface(), Texture(kOutput, xenos::TextureFormat::k_8, 0x80000));
  missingSlice.args[arg::resolve::kSlice] = 1;

  uint32_t color = kBlack;
  // The volume comes twice on purpose, to show that its message is logged once while both resolves
  // count as skipped.
  for (Command resolve : {Resolve(ColorSurface(), volume), Resolve(ColorSurface(), volume), secondLevel, missingSlice,
                          Resolve(ColorSurface(), Texture(kOutput, xenos::TextureFormat::k_6_5_5))}) {
    resolve.args[arg::resolve::kFlags] = d3d::kResolveClearColor;
    // A different color for each resolve proves that this one did the clear.
    SetColor(resolve, ++color);
    resolves->ExecuteResolve(resolve);
    EXPECT_EQ(ReadTarget(ColorSurface()).At(0, 0), color);
  }
  EXPECT_EQ(statistics.frame.resolvesSkipped, 5u);
  // A refused resolve must not leave an empty texture registered at the address.
  EXPECT_EQ(host->resolvedTextures.FindById(kTextureAddress), nullptr);
  EXPECT_EQ(log.Count("resolve to a texture of dimension 2"), 1);
}

TEST_F(ResolveTest, WildCoordinatesTouchNothing) {
  Start(2);
  clears->ExecuteClear(ColorClear(ColorSurface(), kRed));
  // These lie before, just outside and far beyond the surface. Doubling the extremes for the
  // render scale would overflow 32 bits, so clipping has to hold for them too.
  for (const int32_t wild : {INT32_MIN, -8, INT32_MAX}) {
    Command resolve = Resolve(ColorSurface());
    resolve.hasSourceRect = resolve.hasDestPoint = true;
    resolve.sourceRect = {wild, wild, INT32_MAX, INT32_MAX};
    resolves->ExecuteResolve(resolve);
    resolve.destPoint = {wild, wild};
    resolves->ExecuteResolve(resolve);
  }
  // An ordinary resolve still finds the target red after all of that.
  resolves->ExecuteResolve(Resolve(ColorSurface()));
  EXPECT_EQ(Read<uint32_t>(Resolved().texture).At(0, 0), kRed);
}

TEST_F(ResolveTest, FillsOneFaceOfACube) {
  Start();
  xenos::TextureFetch cube = Texture({32, 32});
  cube.dimension = xenos::Dimension::Cube;
  for (const uint32_t face : {2, 5}) {
    // The face number serves as the color, so a face written to the wrong slice is noticed. The
    // second resolve must also keep the face filled by the first.
    clears->ExecuteClear(ColorClear(ColorSurface({32, 32}), face));
    Command resolve = Resolve(ColorSurface({32, 32}), cube);
    resolve.args[arg::resolve::kSlice] = face;
    resolves->ExecuteResolve(resolve);
  }
  EXPECT_EQ(Read<uint32_t>(Resolved().texture, 0, 2).At(9, 9), 2u);
  EXPECT_EQ(Read<uint32_t>(Resolved().texture, 0, 5).At(9, 9), 5u);
  // The guest range covers all six faces although two were resolved.
  EXPECT_EQ(Resolved().guestLength, 6u * 32 * 32 * 4);
}

TEST_F(ResolveTest, ThroughAnMsaaSurfaceAveragesTheTargetAtTheSameEdram) {
  Start();
  clears->ExecuteClear(ColorClear(ColorSurface(), kBlack));
  // The edge at column 21 splits the pair of columns 20 and 21, which become one texel of the
  // half-sized surface.
  clears->ExecuteClear(ColorClear(ColorSurface(), 0xFF0000C8, GuestRect{0, 0, 21, 90}));
  SurfaceDescription quarter = ColorSurface({80, 45});
  quarter.surfaceInfo = reg::ToWord(reg::SurfaceInfo{.pitch = 80, .msaa = xenos::MsaaSamples::Four});

  // A part of the surface goes to the same part of the texture, not to all of it.
  Command resolve = Resolve(quarter, Texture({80, 45}));
  resolve.hasSourceRect = true;
  resolve.sourceRect = {0, 0, 40, 20};
  resolves->ExecuteResolve(resolve);
  const auto texture = Read<uint32_t>(Resolved().texture);
  // Texel 9 averages columns 18 and 19, both red. Texel 10 averages one red and one black column,
  // so 0xC8 becomes 0x64, and row 19 is the last one copied. Texel 11 lies wholly in the black
  // part.
  EXPECT_EQ(texture.At(9, 0), 0xFF0000C8);
  EXPECT_EQ(texture.At(10, 19), 0xFF000064);
  EXPECT_EQ(texture.At(11, 0), kBlack);
  EXPECT_TRUE(
      log.Contains("a color resolve through a 80x45 surface with 4x MSAA reads the 160x90 target drawn at the "
                   "same EDRAM (base 0): its samples averaged (D95)"));

  // Once the multisampled surface has been drawn itself, it holds the newer contents and is read
  // instead of the larger target.
  clears->ExecuteClear(ColorClear(quarter, kBlue));
  resolves->ExecuteResolve(resolve);
  EXPECT_EQ(Read<uint32_t>(Resolved().texture).At(10, 0), kBlue);
}

TEST_F(ResolveTest, PacksDepthAndStencilOnceADrawHasAskedForThem) {
  Start();
  clears->ExecuteClear(DepthClear(DepthSurface(), 1, 0x5A));
  const Command resolve = Resolve(DepthSurface(), Texture(kOutput, xenos::TextureFormat::k_24_8));
  resolves->ExecuteResolve(resolve);
  EXPECT_FALSE(Resolved().packedMade);

  // The wish is stored with the texture and takes effect at the next resolve, not at once.
  Resolved().packedWanted = true;
  resolves->ExecuteResolve(resolve);
  ASSERT_TRUE(Resolved().packedMade);
  // Depth 1 fills the upper 24 bits and the stencil value takes the low byte.
  EXPECT_EQ(Read<uint32_t>(Resolved().packedTexture).At(5, 5), 0xFFFFFF5A);

  // Not for a cube's face, which is only ever sampled as depth.
  constexpr uint32_t kCubeAddress = kTextureAddress + 0x10000;
  xenos::TextureFetch cube = Texture({32, 32}, xenos::TextureFormat::k_24_8, kCubeAddress);
  cube.dimension = xenos::Dimension::Cube;
  clears->ExecuteClear(DepthClear(DepthSurface({32, 32}), 0.5, 0x5A));
  resolves->ExecuteResolve(Resolve(DepthSurface({32, 32}), cube));
  Resolved(kCubeAddress).packedWanted = true;
  resolves->ExecuteResolve(Resolve(DepthSurface({32, 32}), cube));
  EXPECT_FALSE(Resolved(kCubeAddress).packedMade);
  EXPECT_EQ(Resolved(kCubeAddress).packedTexture, nullptr);
  EXPECT_EQ(statistics.frame.resolves, 4u);
}

TEST_F(ResolveTest, KeepsTheSceneWithoutTheHudForFrameGeneration) {
  settings.frameGeneration = true;
  Start();
  Command scene = Resolve(ColorSurface());
  scene.sceneResolve = true;
  clears->ExecuteClear(ColorClear(ColorSurface(), kRed));
  resolves->ExecuteResolve(scene);
  clears->ExecuteClear(ColorClear(ColorSurface(), kGreen));
  // Goes to the same texture as the scene, as a HUD drawn later would, so the red must have been
  // kept elsewhere.
  resolves->ExecuteResolve(Resolve(ColorSurface()));
  ASSERT_TRUE(presentation.hudLessScene.ready);
  EXPECT_EQ(Read<uint32_t>(presentation.hudLessScene.texture).At(0, 0), kRed);
}

class ReadBackTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    Start(2);
    mirror.emplace(*memory, renderDevice(), host->Queue());
    ASSERT_TRUE(mirror->Initialize());
    host->resolvedTextures.SetGuestMemory(&*mirror);
    clears->ExecuteClear(ColorClear(ColorSurface(), 0x11223344));
    // One guest texel, which is 2x2 pixels at this scale. It has to come back as the single texel
    // (33, 2).
    clears->ExecuteClear(ColorClear(ColorSurface(), 0x55667788, GuestRect{33, 2, 34, 3}));
  }
  // The mirror is a member of this class and is destroyed before the host in the base class, which
  // must not keep a pointer to it.
  void TearDown() override { host->resolvedTextures.SetGuestMemory(nullptr); }

  // A lock reads back what an earlier resolve left at the texture's address, so the resolve has to
  // come first.
  void ResolveAndLock(const xenos::TextureFetch& texture) {
    resolves->ExecuteResolve(Resolve(ColorSurface(), texture));
    Command lock = MakeCommand(CommandKind::ReadBack, texture);
    lock.address = texture.BaseAddress();
    ReadBackStage(*shared).ExecuteReadBack(lock);
  }
  uint32_t WordAt(uint32_t address) const { return *memory->TranslatePhysical<uint32_t>(address); }

  const test::ScopedFlag noMapping{"lumabridge_map_guest_memory", "false"};
  const std::unique_ptr<rex::memory::Memory> memory = rex::memory::Memory::Create();
  std::optional<GuestMemory> mirror;
};

// The linear offset is row times pitch plus column. In the tiled case column 33 falls into the
// second 32x32 tile, 1024 texels on, at place 9 of that tile's order. The four distinct bytes of
// each color show which swap was applied.
TEST_F(ReadBackTest, WritesTheGuestsLayoutAndByteOrder) {
  const struct {
    bool tiled;
    xenos::Endian endian;
    uint32_t offset;  // Of texel (33, 2).
    uint32_t word;
  } cases[] = {
      {false, xenos::Endian::None, (2 * 160 + 33) * 4, 0x55667788},
      {false, xenos::Endian::Swap8In16, (2 * 160 + 33) * 4, 0x66558877},
      {true, xenos::Endian::Swap8In32, (1024 + 0b1001) * 4, 0x88776655},
  };
  for (const auto& row : cases) {
    xenos::TextureFetch texture = Texture();
    texture.tiled = row.tiled;
    texture.endian = row.endian;
    ResolveAndLock(texture);
    EXPECT_EQ(WordAt(kTextureAddress + row.offset), row.word);
    // The word before it holds the background color, so the marked texel was not smeared or
    // shifted.
    EXPECT_EQ(WordAt(kTextureAddress + row.offset - 4), xenos::GpuSwap(0x11223344, row.endian));
  }

  // The write is not taken for a change by the game.
  ResolvedTextures::OnPhysicalMemoryInvalidated(&host->resolvedTextures, kTextureAddress, 0x1000, /*exact=*/true);
  EXPECT_NE(host->resolvedTextures.FindById(kTextureAddress), nullptr);
}

TEST_F(ReadBackTest, StopsAtTheEndOfPhysicalMemory) {
  constexpr uint32_t kLastPage = rex::memory::kPhysicalSize - rex::memory::kPageSize;
  // The texture takes 160 * 90 * 4 = 57600 bytes and runs past the end of memory. The last word
  // must be written, and nothing may wrap round to address 0.
  ResolveAndLock(Texture(kOutput, xenos::TextureFormat::k_8_8_8_8, kLastPage));
  EXPECT_EQ(WordAt(rex::memory::kPhysicalSize - 4), 0x11223344u);
  EXPECT_EQ(WordAt(0), 0u);
}

TEST_F(ReadBackTest, LeavesOtherFormatsAlone) {
  ResolveAndLock(Texture(kOutput, xenos::TextureFormat::k_2_10_10_10));
  ResolveAndLock(Texture(kOutput, xenos::TextureFormat::k_5_6_5));
  EXPECT_EQ(WordAt(kTextureAddress), 0u);
  EXPECT_EQ(log.Count("not read back (RGBA8 only, D171)"), 2);
}

}  // namespace
}  // namespace lumabridge::renderer
