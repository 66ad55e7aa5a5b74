/*
 * Checks what the draw stage asks of the draw path, given the clears, resolves and frame ends that
 * came before. A test fills in the settings and profile, calls Start, then passes draws through
 * RunDraw and reads the returned DrawRequest. The stages share the render targets, the view state
 * and the statistics, so the order of calls inside a test is part of what it checks.
 */
#include "tests/lumabridge/executor/stage_test.h"

namespace lumabridge::renderer {
namespace {

constexpr uint32_t kUpscaleSite = 0x8200'1000;
constexpr uint32_t kPauseCaller = 0x8200'2000;

class DrawStageTest : public StageTest {
 protected:
  // Set a test's own settings and profile fields before this call, as it ends in Start. Scale 2
  // against a reduced scale of 1 shows by width which target a draw got: 320 or 160.
  void StartWithUpscaler() {
    profile.upscale_resolve_caller = kUpscaleSite;
    settings.view.foundFromDraws = settings.view.upscaler = settings.view.ownScale = true;
    settings.scales.reduced = {1, 1};
    Start(2);
  }
  // The call site marks the upscale point; the caller decides whether the copy ends the view or,
  // with kPauseCaller, only pauses it.
  void CopyScene(uint32_t caller = 0) {
    Command copy = Resolve(ColorSurface());
    copy.callSite = kUpscaleSite;
    copy.callerSite = caller;
    resolves->ExecuteResolve(copy);
  }

  const Command scene = Draw(ColorSurface(), DepthSurface());
};

TEST_F(DrawStageTest, AnOffscreenPassWaitsForItsPipelineUntilItIsSteady) {
  Start();
  const Command offscreen = Draw(ColorSurface({32, 32}), {});
  // Two draws in the same frame count once, so the change comes with the 17th frame and not the
  // 17th draw. Gaps of four frames keep the count going.
  for (int drawn = 1; drawn <= 17; ++drawn) {
    statistics.framesEnded += 4;
    RunDraw(offscreen);
    const DrawRequest request = RunDraw(offscreen);
    EXPECT_EQ(request.waitForPipeline, drawn < 17);
    EXPECT_EQ(request.skipUntilReady, drawn == 17);
  }
  // A gap of five frames starts the count again, so the pass waits once more.
  statistics.framesEnded += 5;
  EXPECT_TRUE(RunDraw(offscreen).waitForPipeline);
  EXPECT_FALSE(RunDraw(scene).waitForPipeline);
}

TEST_F(DrawStageTest, APassDrawnBeforeTheFirstFrameEndCountsThatFrame) {
  Start();
  const Command offscreen = Draw(ColorSurface({32, 32}), {});
  // Frame 0 must count although no frame has ended yet: it is the first of 17, which makes frame
  // 16 the first to skip.
  for (uint32_t frame = 0; frame < 17; ++frame) {
    statistics.framesEnded = frame;
    EXPECT_EQ(RunDraw(offscreen).skipUntilReady, frame == 16) << "frame " << frame;
  }
}

TEST_F(DrawStageTest, TellsTheDrawPathOnceThatAClearTookItsBindings) {
  Start();
  clears->ExecuteClear(ColorClear(ColorSurface(), kRed));
  EXPECT_TRUE(RunDraw(scene).forgetBoundState);
  EXPECT_FALSE(RunDraw(scene).forgetBoundState);
}

TEST_F(DrawStageTest, TheViewIsDrawnReducedAndJitteredUpToTheUpscalePoint) {
  settings.view.jitterAfterUpscale = true;
  StartWithUpscaler();
  EXPECT_TRUE(RunDraw(scene, {.viewBegan = true}).seekViewStart);
  EXPECT_FALSE(RunDraw(scene).jitterDraw) << "the last frame had no view";
  CopyScene();
  // Ending the frame records that it had a view, without which the next frame's draws would not be
  // jittered.
  view.EndFrame(settings.view);

  clears->ExecuteClear(ColorClear(ColorSurface(), kGreen));
  RunDraw(scene, {.viewBegan = true});
  resolves->ExecuteResolve(Resolve(ColorSurface()));  // From another call site.
  const DrawRequest inView = RunDraw(scene);
  EXPECT_EQ(inView.targets[0]->width, 160u);
  EXPECT_TRUE(inView.jitterDraw && !inView.seekViewStart);

  CopyScene();
  const DrawRequest after = RunDraw(scene);
  EXPECT_EQ(after.targets[0]->width, 320u);
  EXPECT_TRUE(after.jitterAfterView && !after.jitterDraw && !after.seekViewStart);
  // The colour surface is the same, but another depth surface is enough to leave the draw without
  // jitter.
  EXPECT_FALSE(RunDraw(Draw(ColorSurface(), DepthSurface(kOutput, 200))).jitterAfterView);
  EXPECT_EQ(ReadTarget(ColorSurface()).At(319, 179), kGreen);
}

TEST_F(DrawStageTest, AViewPausedInOneFrameEndsInTheNextEvenWithoutADraw) {
  profile.view_pause_caller = kPauseCaller;
  settings.view.maySpanTwoFrames = true;
  StartWithUpscaler();
  view.takenUp = true;

  RunDraw(scene, {.viewBegan = true});
  CopyScene(kPauseCaller);
  EXPECT_FALSE(view.ended);
  EXPECT_EQ(Resolved().kind, TargetKind::Reduced);
  view.EndFrame(settings.view);

  EXPECT_TRUE(RunDraw(scene, {.perspective = true}).continuingView);
  CopyScene();
  EXPECT_TRUE(view.ended);
  EXPECT_EQ(Resolved().kind, TargetKind::Main);
  EXPECT_EQ(statistics.view.pairs.takenUpAtEnd, 1u);
  EXPECT_EQ(statistics.view.pairs.drawsBeforeView, 1u);
}

TEST_F(DrawStageTest, TheSceneIsKeptAgainOnlyAfterADrawWroteItsDepth) {
  settings.view.ambientOcclusion = true;
  StartWithUpscaler();
  view.takenUp = true;
  const DrawTargets sceneTargets = RunDraw(scene, {.viewBegan = true}).targets;
  // A keep falls due again only through a draw that writes depth; the plain draw in between
  // changes nothing. After 32 keeps in a view none is due, even though the last draw wrote depth.
  for (uint32_t keep = 0; keep < 32; ++keep) {
    ASSERT_TRUE(draws->AmbientKeepDue(sceneTargets));
    view.keeps.Note();
    RunDraw(scene);
    ASSERT_FALSE(draws->AmbientKeepDue(sceneTargets));
    RunDraw(scene, {.depthWrite = true});
  }
  EXPECT_FALSE(draws->AmbientKeepDue(sceneTargets));
}

TEST_F(DrawStageTest, AnInlineDrawAfterTheViewKeepsItsKeyAsItMoves) {
  settings.frameGeneration = profile.overlay_motion = true;
  Start();
  registers.Set<reg::VGT_DRAW_INITIATOR>(reg::DrawInitiator{.indexCount = 2});
  const CapturedProgram program{.hash = 7};
  Command draw = scene;
  draw.vs = &program;
  // The copied range skips the first two bytes. Its 24 bytes over 2 indices give 12 per vertex,
  // read as big-endian floats: 0x40400000 and 0x43800000 make the second vertex (3, 256).
  draw.data = {9, 9, 0, 0, 0, 1, 0, 0, 0, 2, 9, 9, 9, 9, 0x40, 0x40, 0, 0, 0x43, 0x80, 0, 0, 9, 9, 9, 9};
  draw.copies[draw.copyCount++] = {.offset = 2, .length = 24};
  EXPECT_FALSE(draws->AsLayerDraw(RunDraw(draw)));

  view.ended = true;
  const LayerDraw first = draws->AsLayerDraw(RunDraw(draw)).value();
  EXPECT_EQ(first.positions.back(), (OverlayPoint{3, 256}));
  // This alters only the first vertex's x, so the key must not depend on positions; a different
  // pixel shader does change it.
  draw.data[5] = 50;
  EXPECT_EQ(draws->AsLayerDraw(RunDraw(draw)).value().key, first.key);
  draw.ps = &program;
  EXPECT_NE(draws->AsLayerDraw(RunDraw(draw)).value().key, first.key);

  // With 3 indices the same 24 bytes give 8 per vertex and one triangle. The earlier two-vertex
  // draws add nothing to the count.
  registers.Set<reg::VGT_DRAW_INITIATOR>(
      reg::DrawInitiator{.primitiveType = xenos::PrimitiveType::TriangleList, .indexCount = 3});
  RunDraw(draw);
  EXPECT_EQ(host->post.overlayMotion.TakeStatistics().draws, 1u) << "the only whole triangle";
}

}  // namespace
}  // namespace lumabridge::renderer
