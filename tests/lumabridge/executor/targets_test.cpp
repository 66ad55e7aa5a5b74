/*
 * Checks which host target a guest surface is given, and that clears, draws and resolves agree on
 * it. The tests send commands through the stages of StageTest and then read back the target or the
 * resolved texture. Much of what they check depends on earlier commands: a shadow map is known by
 * its past use, a tiled pass lasts from its begin to its end, and depth follows whichever write to
 * its address is newest. The order of the commands within a test is therefore part of the test.
 */
#include <limits>

#include "tests/lumabridge/executor/stage_test.h"

namespace lumabridge::renderer {
namespace {

using TargetsTest = StageTest;

// The rows run in order against the same Targets and build on each other. The map counts as Main
// until a depth-only use makes it Shadow; it then stays Shadow for other uses, but a draw with
// colour still gets Main. At 50x45 the height is half the output's but the width is not, so that
// surface is no screen fraction.
TEST_F(TargetsTest, ChoosesEachSurfacesKind) {
  profile.unscaled_screen_fractions = true;
  settings.screenFractionsUnscaled = settings.shadowScaleInForce = settings.view.ownScale = true;
  Start(2);
  const SurfaceDescription map = DepthSurface({64, 64});
  const struct {
    SurfaceDescription surface;
    TargetUse use;
    TargetKind kind;
  } inOrder[] = {
      {DepthSurface(), TargetUse::DepthOnly, TargetKind::Main},
      {ColorSurface({40, 23}), TargetUse::Other, TargetKind::Native},  // A quarter, rounded up.
      {DepthSurface({80, 45}), TargetUse::DepthOnly, TargetKind::Native},
      {ColorSurface({50, 45}), TargetUse::Other, TargetKind::Main},
      {map, TargetUse::Other, TargetKind::Main},
      {map, TargetUse::DepthOnly, TargetKind::Shadow},
      {map, TargetUse::Other, TargetKind::Shadow},
      {map, TargetUse::DrawWithColor, TargetKind::Main},
  };
  // The pointer difference prints the index of the row that failed.
  for (const auto& row : inOrder) EXPECT_EQ(targets->TargetFor(row.surface, row.use)->kind, row.kind) << &row - inOrder;
  EXPECT_EQ(log.Count("shadow map: the 64x64"), 1);

  // From here on a full-size surface is Reduced, and the 50x45 one, which was Main above, becomes
  // Native.
  view.open = settings.renderScaleBelowOne = true;
  EXPECT_EQ(targets->TargetFor(ColorSurface())->kind, TargetKind::Reduced);
  EXPECT_EQ(targets->TargetFor(ColorSurface({50, 45}))->kind, TargetKind::Native);
  EXPECT_EQ(targets->TargetFor(map)->kind, TargetKind::Shadow);
  EXPECT_EQ(targets->TargetFor({}), nullptr);
}

TEST_F(TargetsTest, ClearsCoverExactlyTheirRectangleAtTheRenderScale) {
  Start(1.5f);
  constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();
  // Scaling these bounds by 1.5 as they stand would overflow an int32_t, so they have to be
  // clamped to the surface first.
  clears->ExecuteClear(ColorClear(ColorSurface(), kRed, GuestRect{-kHuge, -5, kHuge, 500}));
  // At 1.5 the left edge 3 becomes 4.5 and the right edge 21 becomes 31.5; both round up, which
  // gives columns 5 to 31. The top edge 10 becomes 15, and the bottom is cut at the surface.
  clears->ExecuteClear(ColorClear(ColorSurface(), kGreen, GuestRect{3, 10, 21, 200}));
  // The right edge is left of the left edge, so this rectangle is empty and no blue may appear.
  clears->ExecuteClear(ColorClear(ColorSurface(), kBlue, GuestRect{50, 0, 40, 90}));

  const auto image = ReadTarget(ColorSurface());
  ASSERT_EQ(image.width, 240u);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      ASSERT_EQ(image.At(x, y), x >= 5 && x < 32 && y >= 15 ? kGreen : kRed) << x << ", " << y;
    }
  }
}

// The tile is 32 rows high and the pass 90. The tile's own clear has to reach the whole pass,
// which the last texel, at row 89, proves.
TEST_F(TargetsTest, ATiledPassIsOneTargetThatItsOwnClearFills) {
  Start();
  Command begin = MakeCommand(CommandKind::BeginTiling);
  begin.args[Command::kTileWidth] = 160;
  begin.args[Command::kTileHeight] = 32;
  begin.tileExtent = {160, 90};
  targets->BeginTiling(begin);

  const SurfaceDescription tile = ColorSurface({160, 32});
  Command clear = ColorClear(tile, kGreen, GuestRect{0, 0, 160, 32});
  clear.tilingFlag = true;
  clears->ExecuteClear(clear);
  // This surface differs in size from the tile, so it gets a target of its own height even while
  // the pass is open.
  EXPECT_EQ(RunDraw(Draw(ColorSurface({80, 32}), {})).targets[0]->guestHeight, 32u);

  Command end = Resolve(tile);
  end.tilingFlag = true;
  resolves->ExecuteEndTiling(end);
  EXPECT_EQ(Read<uint32_t>(Resolved().texture).At(159, 89), kGreen);
  // Once the pass has ended, the same tile description is an ordinary surface of 32 rows again.
  EXPECT_EQ(RunDraw(Draw(tile, {})).targets[0]->guestHeight, 32u);
}

TEST_F(TargetsTest, BothCopiesOfAShadowMapAreClearedTogether) {
  settings.shadowScaleInForce = true;
  settings.scales.shadow = {2, 2};
  Start();
  const SurfaceDescription map = DepthSurface({32, 32}, 100, /*format=*/1);
  RunDraw(Draw(ColorSurface({32, 32}), map));
  clears->ExecuteClear(DepthClear(map, 0.25));
  // At the shadow scale of 2 the last texel of 32 is 63, and in the main copy it is 31. ReadTarget
  // throws for a copy that is missing, so the reads also prove that both exist.
  EXPECT_EQ(ReadTarget<float>(map, TargetKind::Shadow).At(63, 63), 0.25f);
  EXPECT_EQ(ReadTarget<float>(map, TargetKind::Main).At(31, 31), 0.25f);
}

TEST_F(TargetsTest, DepthTakesTheWordsOfANewerColourTargetAtItsAddress) {
  Start(2);
  const SurfaceDescription depth = DepthSurface(kOutput, 100);
  const SurfaceDescription words = ColorSurface(kOutput, 100);
  // Resolves the depth surface afresh on each call. `x` is a guest pixel, doubled for the render
  // scale of 2.
  const auto depthAt = [&](uint32_t x) {
    resolves->ExecuteResolve(Resolve(depth, Texture(kOutput, xenos::TextureFormat::k_24_8)));
    return Read<float>(Resolved().texture).At(2 * x, 0);
  };
  // The words are older than the depth clear that follows, so the depth keeps its own 1.
  clears->ExecuteClear(ColorClear(words, 0xC0000000));
  clears->ExecuteClear(DepthClear(depth, 1));
  EXPECT_EQ(depthAt(0), 1.0f);

  // The halves of each tile of 80 pixels change places.
  clears->ExecuteClear(ColorClear(words, 0x40000000, GuestRect{0, 0, 40, 90}));
  // Depth pixel 39 takes word 79, still 0xC0000000 from the first clear, and pixel 40 takes word
  // 0, now 0x40000000. The depth is the upper 24 bits, and 0xC00000 / 0xFFFFFF lies slightly above
  // 0.75, hence the tolerance.
  EXPECT_NEAR(depthAt(39), 0.75f, 1e-6);
  EXPECT_NEAR(depthAt(40), 0.25f, 1e-6);

  // Words that a draw read from a depth resolve give way to that resolve.
  clears->ExecuteClear(DepthClear(depth, 1));
  RunDraw(Draw(words, {}), {.resolveRead = kTextureAddress});
  clears->ExecuteClear(ColorClear(words, 0));
  // The depth clear would give 1 and the newest words 0. The 0.25 is what the last depthAt call
  // left in the resolve.
  EXPECT_NEAR(depthAt(40), 0.25f, 1e-6);
  EXPECT_EQ(log.Count("(D113)"), 2);
}

}  // namespace
}  // namespace lumabridge::renderer
