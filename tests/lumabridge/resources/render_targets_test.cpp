/*
 * Tests how render targets are created, found and freed by surface layout and kind. Get creates a
 * target on first use, Find only looks, and FindForResolve and FindColorAtBase search for a target
 * of another layout over the same EDRAM. Written stamps targets in rising order, which is how the
 * tests decide which is newest.
 */
#include "lumabridge/src/resources/render_targets.h"

#include "tests/support/gpu/gpu_test.h"

namespace lumabridge {
namespace {

// All surfaces share the base 7 and the height 5, so they differ only in pitch, sample count,
// format and depth.
SurfaceDescription Surface(uint32_t pitch, uint32_t msaaLog2, uint32_t format, bool depth = false) {
  return {.object = 1,
          .surfaceInfo = pitch | msaaLog2 << 16,
          .targetInfo = 7 | format << 16,
          .width = pitch,
          .height = 5,
          .depth = depth};
}

class RenderTargetsTest : public test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    // Factors chosen so that rounding shows: a height of 5 becomes 7.5 as main and 0.05 as
    // reduced.
    targets.Initialize(renderDevice(), {.main = {1.5f, 1.5f}, .reduced = {0.01f, 0.01f}, .shadow = {4, 4}});
  }
  HostTarget* Written(const SurfaceDescription& surface, TargetKind kind = TargetKind::Main) {
    HostTarget* target = targets.Get(surface, kind);
    target->writeStamp = ++stamp;
    return target;
  }

  RenderTargets targets;
  uint64_t stamp = 0;
};

TEST_F(RenderTargetsTest, EachLayoutAndKindHasOneTargetAtItsScale) {
  HostTarget* target = targets.Get(Surface(16, 0, 2), TargetKind::Main);
  // Formats 2 and 10 share one target.
  EXPECT_EQ(targets.Get(Surface(16, 0, 10), TargetKind::Main), target);
  EXPECT_EQ(target->height, 8u);
  // 16 * 1.5 = 24 wide, 7.5 rounded to 8 high, four bytes per pixel. The reduced target below is
  // kept at a height of at least 1.
  EXPECT_EQ(targets.MemoryBytes(), 24u * 8 * 4);
  EXPECT_EQ(targets.Get(Surface(16, 0, 2), TargetKind::Reduced)->height, 1u);
  EXPECT_EQ(targets.Get(Surface(16, 0, 2), TargetKind::Native)->height, 5u);
  EXPECT_EQ(targets.Find(Surface(16, 0, 2), TargetKind::Shadow), nullptr);

  // The refusal is repeated for each request but logged once.
  for (int request = 0; request < 3; ++request) EXPECT_EQ(targets.Get(Surface(16, 0, 8), TargetKind::Main), nullptr);
  EXPECT_EQ(log.Count("render target format 8 not supported"), 1);
}

TEST_F(RenderTargetsTest, FindsTheNewestTargetOverTheSameEdram) {
  HostTarget* narrow = Written(Surface(16, 0, 0));
  Written(Surface(32, 0, 0));
  HostTarget* wide = Written(Surface(32, 0, 0), TargetKind::Native);
  Written(Surface(32, 0, 0), TargetKind::Shadow);
  Written(Surface(16, 0, 1));
  Written(Surface(16, 1, 0));
  // Four samples double the width, so a pitch of 16 covers what 32 covers with one sample. The
  // native target is newer than the main one, and the still newer shadow target does not count.
  EXPECT_EQ(targets.FindForResolve(Surface(16, 2, 0)).target, wide);
  // Two samples add rows only, so the pitch stays 16.
  EXPECT_EQ(targets.FindForResolve(Surface(16, 1, 0)).target, narrow);
  EXPECT_EQ(targets.FindForResolve(Surface(16, 0, 0)).target, nullptr);

  const SurfaceDescription depth = Surface(16, 0, 1, true);
  EXPECT_EQ(targets.FindColorAtBase(depth, TargetKind::Main, 0), narrow);
  // The stamp is an exclusive bound: a target written exactly then is not found.
  EXPECT_EQ(targets.FindColorAtBase(depth, TargetKind::Main, narrow->writeStamp), nullptr);
  EXPECT_EQ(targets.FindColorAtBase(depth, TargetKind::Native, 0), nullptr);
}

TEST_F(RenderTargetsTest, AFreedTargetIsMadeAnew) {
  Written(Surface(16, 0, 0));
  Written(Surface(16, 0, 0));
  for (int frame = 1; frame < 600; ++frame) {
    Written(Surface(32, 0, 0));
    ASSERT_EQ(targets.FreeUnused(10).count, 0u);
  }
  // The 600th call is the first to free anything. The wide target, written in each frame,
  // survives.
  EXPECT_EQ(targets.FreeUnused(10).bytes, 24u * 8 * 4);
  EXPECT_EQ(targets.Get(Surface(16, 0, 0), TargetKind::Main)->writeStamp, 0u);
  // The narrow one, the wide one and the narrow one made again.
  EXPECT_EQ(log.Count("new render target"), 3);
}

}  // namespace
}  // namespace lumabridge
