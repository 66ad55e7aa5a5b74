/*
 * Runs upscaling, frame generation and 2D-layer motion on a GPU device, with fakes in place of
 * DLSS and FidelityFX that record what they are asked to do. Start builds a fresh upscaler from
 * 48x24 to 96x48, and RunFrame passes it a view of a single colour, so one output texel tells
 * which frame is on show. Tests compare that colour, the motion texture and the recorded calls
 * with values worked out by hand. RunFrame moves the jitter on, so a test that needs a frame's own
 * jitter reads it first. Frame generation takes its inputs from an upscaler that has already run.
 */
#include "lumabridge/src/post/temporal/upscaler.h"

#include <gmock/gmock.h>

#include <numbers>

#include "lumabridge/src/post/temporal/frame_generation.h"
#include "lumabridge/src/post/temporal/overlay_motion.h"
#include "tests/lumabridge/post/temporal/test_camera.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/upscalers/fake_dlss.h"
#include "tests/support/upscalers/fake_fidelity_fx.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace testing;
using namespace std::chrono_literals;

constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
constexpr ffx::Size kOutput{96, 48};
constexpr uint32_t kPerformance = 3;             // Half of each side.
constexpr uint32_t kTriangles = 4, kQuads = 13;  // The guest's primitive lists.
// Texels are read as little-endian integers, so red is the lowest byte and alpha the highest.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;

// In pixels of the motion texture, with a twentieth of a pixel left for rounding in the half
// floats.
auto IsMotion(float x, float y) { return ElementsAre(FloatNear(x, 0.05f), FloatNear(y, 0.05f)); }

class TemporalTest : public test::GpuTest {
 protected:
  RefCntAutoPtr<ITexture> Filled(ffx::Size size, uint32_t texel) {
    return Upload(size.width, size.height, TEX_FORMAT_RGBA8_UNORM, std::vector(size.width * size.height, texel));
  }

  // Replaces any earlier upscaler, so neither history nor a past failure carries over. Of the
  // view, this sets just the matrix again: planes, a vote or an object callback stay as the test
  // left them. A failed ASSERT leaves Start but not the test that called it.
  void Start(UpscalerKind kind, bool frameGenerationInputs = false) {
    upscaler.emplace().WantFrameGenerationInputs(frameGenerationInputs);
    ASSERT_TRUE(upscaler->Initialize(renderDevice(), kOutput, kPerformance, kind)) << log.Text();
    ASSERT_EQ(upscaler->RenderSize(), (ffx::Size{48, 24}));
    depth = MakeTarget(48, 24, TEX_FORMAT_D32_FLOAT);
    output = Filled(kOutput, 0);
    view.matrix = ToViewMatrix(kIdentityMatrix);
    SetDepth(0.5f);
  }

  // One depth for the whole view makes the scene a flat wall that faces the camera.
  void SetDepth(float value) {
    context()->ClearDepthStencil(test::TargetView(depth), CLEAR_DEPTH_FLAG, value, 0, kTransition);
  }

  // A frame whose view has one colour. Gives the colour of the output, or nothing when the upscaler did not run.
  std::optional<uint32_t> RunFrame(uint32_t texel = kRed) {
    const auto color = Filled(upscaler->RenderSize(), texel);
    view.color = color;
    view.depth = test::ShaderView(depth);
    view.output = output;
    const bool applied = upscaler->Apply(context(), view);
    const auto image = Read<uint32_t>(output);
    // The input has one colour, so a differing texel would mean that part of the output was not
    // written.
    EXPECT_THAT(image.texels, Each(image.texels[0]));
    // The jitter moves on before the late evaluation, which must therefore use the jitter its view
    // was drawn with and not the current one.
    upscaler->NextJitter();
    upscaler->EvaluateLate(context());
    return applied ? std::optional(image.texels[0]) : std::nullopt;
  }

  std::array<float, 2> MotionAt(ITexture* texture, uint32_t x, uint32_t y) {
    const auto halves = Read<std::array<uint16_t, 2>>(texture).At(x, y);
    return {test::HalfToFloat(halves[0]), test::HalfToFloat(halves[1])};
  }

  // Members are destroyed in reverse order, so the upscaler goes while the fakes it calls still
  // exist.
  test::FakeFidelityFx fidelityFx;
  test::FakeDlss dlss;
  std::optional<Upscaler> upscaler;
  Upscaler::View view;
  RefCntAutoPtr<ITexture> depth, output;
};

TEST(Fsr, ModesHaveTheirSizesAndPhasesAndFrameTimesStayInRange) {
  // Quality -1 keeps the native size, and 7, past the last mode, gives the size of 4. Mode 2
  // divides by 1.7 and drops the fraction: 1920 / 1.7 = 1129.4 and 1080 / 1.7 = 635.3.
  const std::pair<int32_t, ffx::Size> kSizes[] = {{-1, {1920, 1080}}, {1, {1280, 720}}, {2, {1129, 635}},
                                                  {3, {960, 540}},    {4, {640, 360}},  {7, {640, 360}}};
  for (const auto& [quality, size] : kSizes) EXPECT_EQ(Fsr::RenderSize({1920, 1080}, quality), size) << quality;
  // Eight phases times the square of the scale: 8 * (1280 / 853)^2 = 18.01 gives 18, and native
  // size gives 8.
  EXPECT_EQ(Fsr::JitterPhaseCount(853, 1280), 18u);
  EXPECT_EQ(Fsr::JitterPhaseCount(1920, 1920), 8u);

  FfxFrameClock clock;
  const FfxFrameClock::Clock::time_point start;
  // A braced list is evaluated from left to right, so the clock sees the times in order. The first
  // call has nothing to measure from and gives 16.7; 0.2 ms is raised to 1; 8.2 - 0.2 gives 8; and
  // 991.8 ms is cut to 100.
  EXPECT_THAT((std::vector{clock.NextMs(start), clock.NextMs(start + 200us), clock.NextMs(start + 8200us),
                           clock.NextMs(start + 1s)}),
              Pointwise(FloatEq(), {16.7f, 1.0f, 8.0f, 100.0f}));
}

TEST(DlssModel, IsNamedByAWordOrAPresetsLetter) {
  const test::LogCapture log;
  constexpr const char* kDefault = "model Transformer (render preset 0: NVIDIA's default for the mode)";
  const std::pair<const char*, const char*> kModels[] = {{"", kDefault},
                                                         {"Transformer", kDefault},
                                                         {"K", "render preset K"},
                                                         {"cnn", "model CNN (render preset F)"},
                                                         {"xy", kDefault}};
  // Empty and unknown text both give the default, but the unknown one is also logged. The whole
  // log is compared below, so a line from one of the other four would fail the test.
  for (const auto& [text, description] : kModels) EXPECT_EQ(DlssModel::Parse(text).Description(), description);
  EXPECT_EQ(log.Text(), "[lumabridge] lumabridge_dlss_model \"xy\" is not one: Transformer, NVIDIA's default\n");
}

// A wall 4 units away under a field of view of 90 degrees: a unit is 3 pixels of the 24 rows.
TEST_F(TemporalTest, ACameraMoveGivesTheCalculatedMotionVectorsWhicheverWayDepthIsStored) {
  const Matrix4 projection = Perspective(std::numbers::pi / 2, 2, 1, 101);
  // Perspective gives a point at distance d the depth 1.01 * (1 - 1 / d), which is 0.7575 at 4
  // units.
  constexpr float kWallDepth = 1.01f * (1 - 1 / 4.0f);
  for (const PlaneDepths planes : {PlaneDepths{0, 1}, PlaneDepths{1, 0}}) {
    Start(UpscalerKind::kFsr, /*frameGenerationInputs=*/true);
    view.planes = planes;
    // Reversed depth stores 0.2425 for the same wall, and every result below must still be the
    // same.
    SetDepth(planes.Reversed() ? 1 - kWallDepth : kWallDepth);
    // No camera precedes this frame, so its motion is zero. Its offset counts in the next frame,
    // as the place the camera came from.
    view.matrix = ToViewMatrix(Multiply(projection, Translation(-1, 0.5, 0)));
    RunFrame();
    ITexture* motion = upscaler->FrameGenerationInputs()->motionVectors;
    EXPECT_THAT(MotionAt(motion, 5, 20), IsMotion(0, 0));

    // With the offset gone, a point now at p was at p + (-1, 0.5). At 3 pixels a unit, and with
    // rows counted downward, that is (-3, -1.5): a vector leads from where a point is to where it
    // was.
    view.matrix = ToViewMatrix(projection);
    RunFrame();
    EXPECT_THAT(MotionAt(motion, 5, 20), IsMotion(-3, -1.5f));
    const ViewInputs inputs = *upscaler->FrameGenerationInputs();
    // The copy holds forward depth in both passes, also when the depth buffer is reversed.
    EXPECT_NEAR(Read<float>(inputs.depth).At(5, 20), kWallDepth, 1e-6);
    EXPECT_THAT(inputs.camera, FieldsAre(FloatNear(1, 1e-3f), FloatNear(101, 0.1f), FloatNear(1.5708f, 1e-4f)));

    // The wall was twice as far, so each point was half as far from the centre. The vote holds over the matrix.
    view.votedReprojection = Multiply(Multiply(projection, Translation(0, 0, 4)), *Invert4x4(projection));
    // Read before RunFrame, which moves on to the next jitter.
    const auto [jitterX, jitterY] = upscaler->CurrentJitter();
    RunFrame();
    // The matrix has not changed since the last frame and alone would give no motion. The vote
    // halves the distance to the centre (24, 12), so the vector is half the way there: without
    // jitter, pixel centre (5.5, 20.5) would give (9.25, -4.25).
    EXPECT_THAT(MotionAt(motion, 5, 20), IsMotion((24 - (5.5f - jitterX)) / 2, (12 - (20.5f - jitterY)) / 2));
    EXPECT_THAT(upscaler->CameraMotion(), Optional(Gt(1)));
    // The view outlives the upscaler, so a vote left here would replace the matrices in the second
    // pass.
    view.votedReprojection.reset();
  }
}

TEST_F(TemporalTest, FsrGetsTheJitterAndLosesItsHistoryWhenTheViewDoesNotContinue) {
  Start(UpscalerKind::kFsr);
  int objectPasses = 0;
  // Called for the two frames that keep their history, the second and the sixth; after a reset
  // there is no earlier frame to measure objects against.
  view.drawObjectMotion = [&](ITextureView*) { ++objectPasses; };
  EXPECT_EQ(RunFrame(kRed), kRed);
  EXPECT_EQ(RunFrame(kGreen), kGreen);
  // RunFrame has already moved the jitter on, so a second call with no Apply between them marks a
  // frame that had no view.
  upscaler->NextJitter();  // A frame without the view.
  RunFrame();
  upscaler->RequestReset();
  RunFrame();
  // With neither matrix nor vote, nothing ties this frame to the last and the history goes. In the
  // next frame a vote alone is enough to keep it.
  view.matrix = {};
  RunFrame();
  view.votedReprojection = kIdentityMatrix;
  RunFrame();
  // A new output size needs a new context. The old one is released, which leaves one alive of the
  // two created.
  output = Filled({64, 32}, 0);
  EXPECT_EQ(RunFrame(kBlue), kBlue);

  std::string resets;
  for (const ffx::UpscaleDispatch& upscale : fidelityFx.upscales) resets += upscale.reset ? 'R' : '-';
  // In order: first frame, continued, after the gap, on request, without a camera, by vote, and at
  // the new size.
  EXPECT_EQ(resets, "R-RRR-R");
  EXPECT_EQ(objectPasses, 2);
  EXPECT_THAT(upscaler->TakeStatistics(), FieldsAre(7, 5, 1, 0, 0));
  // Elements 2 and 3 of the Halton sequence in bases 2 and 3, less a half: 1/4 - 1/2 and 2/3 -
  // 1/2, then 3/4 - 1/2 and 1/9 - 1/2.
  EXPECT_THAT(fidelityFx.upscales[0].view.jitter, Pointwise(FloatNear(1e-4f), {-0.25f, 0.16667f}));
  EXPECT_THAT(fidelityFx.upscales[1].view.jitter, Pointwise(FloatNear(1e-4f), {0.25f, -0.38889f}));
  EXPECT_EQ(fidelityFx.upscaleContexts.size(), 2u);
  EXPECT_EQ(fidelityFx.LiveContexts(), 1u);
  EXPECT_EQ(log.Count("FSR 3.1: AMD's test upscaler, 48x24 to 96x48, LDR"), 1);
  EXPECT_TRUE(
      log.Contains("FSR 3.1 Performance: 48x24 to 96x48, color TEX_FORMAT_RGBA8_UNORM, depth TEX_FORMAT_D32_FLOAT"));
}

TEST_F(TemporalTest, FsrIsToldTheColourSpaceAndGetsItsCallbacks) {
  Fsr fsr;
  ASSERT_TRUE(fsr.Load(renderDevice()));
  const auto depthCopy = MakeTarget(8, 8, kDepthCopyFormat), motion = MakeTarget(8, 8, kMotionVectorFormat);
  const auto dispatch = [&](TEXTURE_FORMAT format) {
    const auto color = MakeTarget(8, 8, format);
    const auto out = MakeTexture(renderDevice(), "Output", 8, 8, TEX_FORMAT_RGBA8_UNORM, BIND_UNORDERED_ACCESS);
    const bool done = fsr.Dispatch(context(), {color, {depthCopy, motion}, out});
    context()->WaitForIdle();
    return done;
  };
  // The colour space is part of the flags a context is created with, so going from float to 8-bit
  // colour makes a second context.
  ASSERT_TRUE(dispatch(TEX_FORMAT_RGBA16_FLOAT));
  ASSERT_TRUE(dispatch(TEX_FORMAT_RGBA8_UNORM));
  // The refused format reaches neither list below: three calls leave two contexts and two
  // dispatches.
  EXPECT_FALSE(dispatch(TEX_FORMAT_R8_UNORM));
  EXPECT_TRUE(log.Contains("a format it does not take"));
  using Context = ffx::UpscaleContextDesc;
  EXPECT_THAT(fidelityFx.upscaleContexts, ElementsAre(Field(&Context::flags, 0x21), Field(&Context::flags, 0x100)));
  EXPECT_THAT(fidelityFx.upscales,
              ElementsAre(Field(&ffx::UpscaleDispatch::flags, 0), Field(&ffx::UpscaleDispatch::flags, 2)));

  const Context& desc = fidelityFx.upscaleContexts[0];
  const auto find = [&](const char* name) { return desc.backEnd.deviceProcAddr(desc.backEnd.device, name); };
  // The lookup must give the core function for a name with the KHR suffix. A name that is nothing
  // but the suffix finds nothing.
  EXPECT_EQ(find("vkCmdDrawKHR"), find("vkCmdDraw"));
  EXPECT_EQ(find("KHR"), nullptr);
  // A message repeated every frame would flood the log, so 32 of the 40 get through. The character
  // outside ASCII becomes a question mark.
  for (int i = 0; i < 40; ++i) desc.message(1, u"caf\u00e9");
  EXPECT_EQ(log.Count("[lumabridge] FSR 3.1: caf?"), 32);
}

TEST_F(TemporalTest, AFailedUpscaleIsLoggedOnceAndEndsUpscalingForTheRun) {
  // The first pass fails when the context is created and the second when it is dispatched; both
  // must end the same way.
  for (ffx::ReturnCode* result : {&fidelityFx.creationResult, &fidelityFx.dispatchResult}) {
    log.Clear();
    Start(UpscalerKind::kFsr);
    *result = 3;
    EXPECT_EQ(RunFrame(), std::nullopt);
    *result = ffx::kOk;
    // The fake works again by now, yet the upscaler stays off until Start makes a new one. The
    // counts of one below show that this second frame logs nothing more.
    EXPECT_EQ(RunFrame(), std::nullopt);
    EXPECT_EQ(log.Count("(FidelityFX error 3)"), 1);
    EXPECT_EQ(log.Count("FSR 3.1 Performance: the upscale failed; the scene is not antialiased"), 1);
  }
}

TEST_F(TemporalTest, WhatIsMissingFailsTheSetUpOrLowersTheMode) {
  const auto setUp = [&](UpscalerKind kind, const char* expectedLine) {
    log.Clear();
    const bool ready = upscaler.emplace().Initialize(renderDevice(), kOutput, 2, kind);
    EXPECT_THAT(log.Text(), HasSubstr(expectedLine));
    return ready;
  };
  // What is taken away from a fake stays away, so each step builds on the one before. With no size
  // for Balanced, DLSS falls back to native resolution; once that is gone too, the set-up fails.
  dlss.upscalingModes = false;
  EXPECT_TRUE(setUp(UpscalerKind::kDlss, "DLSS: no input resolution for DLSS Balanced; DLAA instead"));
  EXPECT_EQ(upscaler->Name(), "DLAA");
  dlss.nativeResolution = false;
  EXPECT_FALSE(setUp(UpscalerKind::kDlss, "DLSS available (Test DLSS); for a 96x48 output: quality 0x0, balanced 0x0"));
  SetSuperResolutionProvider({});
  EXPECT_FALSE(setUp(UpscalerKind::kDlss, "DLSS: not available on this GPU or driver (0 other upscalers)"));

  // Upscaling can do without this entry point but frame generation cannot. The one removed next is
  // needed by the upscaler as well.
  fidelityFx.missingEntryPoint = "ffxConfigure";
  EXPECT_TRUE(setUp(UpscalerKind::kFsr, "output: native AA 96x48, quality 64x32, balanced 56x28, performance 48x24"));
  EXPECT_FALSE(FrameGeneration().Load(renderDevice()));
  fidelityFx.missingEntryPoint = "ffxQuery";
  EXPECT_FALSE(setUp(UpscalerKind::kFsr, "FSR 3.1: amd_fidelityfx_vk.dll or the Vulkan loader lacks an entry point"));
  ffx::SetProvider({});
  EXPECT_FALSE(setUp(UpscalerKind::kFsr, "FSR 3.1: amd_fidelityfx_vk.dll is not next to the game's executable"));
}

TEST_F(TemporalTest, LateDlssShowsTheViewBeforeExceptAfterAFrameWithoutOne) {
  Start(UpscalerKind::kDlss);
  upscaler->SetLateMode(true);
  view.planes = {1, 0};
  // In late mode a frame shows the result evaluated after the view before it. The first has none
  // to show, so it is evaluated at once and shows its own colour.
  EXPECT_EQ(RunFrame(kRed), kRed);
  const Jitter second = upscaler->CurrentJitter();
  EXPECT_EQ(RunFrame(kGreen), kRed);
  EXPECT_EQ(RunFrame(kBlue), kGreen);
  // Marks a frame without the view. The result kept from before it is blue and out of date, so the
  // next frame shows its own red.
  upscaler->NextJitter();
  EXPECT_EQ(RunFrame(kRed), kRed);

  EXPECT_THAT(upscaler->TakeStatistics(), FieldsAre(4, 2, 0, 2, 1));
  ASSERT_EQ(dlss.evaluations.size(), 4u);
  // The second view was evaluated after the jitter had moved on, and must still carry the jitter
  // it was drawn with.
  EXPECT_EQ((Jitter{dlss.evaluations[1].JitterX, dlss.evaluations[1].JitterY}), second);
  EXPECT_GT(dlss.evaluations[1].CameraNear, dlss.evaluations[1].CameraFar);
  ASSERT_EQ(dlss.instances.size(), 1u);
  EXPECT_EQ(dlss.instances[0].OptimizationType, SUPER_RESOLUTION_OPTIMIZATION_TYPE_PERFORMANCE);
}

TEST_F(TemporalTest, AFrameIsGeneratedOnlyBetweenTwoPreparedFramesOfOneContext) {
  Start(UpscalerKind::kDlss, /*frameGenerationInputs=*/true);
  RunFrame();
  RunFrame();
  // Taken from the second frame, since the first one of a new upscaler has no history. The copy
  // serves every present below, and just its reset flag is changed.
  ViewInputs inputs = *upscaler->FrameGenerationInputs();
  FrameGeneration generation;
  ASSERT_TRUE(generation.Load(renderDevice()));

  ffx::Size display = kOutput;
  std::string generated;
  const auto present = [&](int frames, bool hadView = true) {
    for (int frame = 0; frame < frames; ++frame) {
      // Leaving out Prepare stands for a frame without a view. EndFrame still closes that frame,
      // so the one after it finds no prepared frame before it.
      if (hadView) generation.Prepare(context(), inputs, display);
      const auto presented = Filled(display, kGreen);
      ITextureView* image = generation.Generate(context(), presented, nullptr, {0, 0, 64, 32});
      generation.EndFrame();
      context()->WaitForIdle();
      generated += image ? 'G' : '-';
      if (!image) continue;
      EXPECT_EQ(Read<uint32_t>(image->GetTexture()).At(20, 20), kGreen);
    }
    generated += ' ';
  };
  present(3);
  present(1, /*hadView=*/false);
  present(2);
  // The new size needs a new context, and a frame prepared for the old one cannot be paired with a
  // frame of the new.
  display = {64, 32};
  present(2);
  inputs.reset = true;
  present(1);
  inputs.reset = false;
  fidelityFx.dispatchResult = 3;
  present(2);
  fidelityFx.dispatchResult = ffx::kOk;
  present(2);

  // One group for each present call. Each gap, new size, reset or failure costs the frame after it
  // too, as two good frames in a row are needed. That makes 5 images in 13 frames, and 8 frames
  // without.
  EXPECT_EQ(generated, "-GG - -G -G - -- -G ");
  EXPECT_THAT(generation.TakeStatistics(), FieldsAre(5, 8));
  EXPECT_EQ(fidelityFx.generations.back().frameId, 12u);
  EXPECT_EQ(log.Text(rex::LogLevel::Warning),
            "[lumabridge] frame generation: the dispatch failed (FidelityFX error 3)\n");
}

TEST_F(TemporalTest, FrameGenerationNamesOnlyTheFourFormatsItTakes) {
  Start(UpscalerKind::kDlss, /*frameGenerationInputs=*/true);
  RunFrame();
  const ViewInputs inputs = *upscaler->FrameGenerationInputs();
  FrameGeneration generation;
  ASSERT_TRUE(generation.Load(renderDevice()));

  using enum ffx::SurfaceFormat;
  const std::pair<TEXTURE_FORMAT, ffx::SurfaceFormat> kFormats[] = {
      {TEX_FORMAT_RGBA8_UNORM, kRgba8Unorm}, {TEX_FORMAT_BGRA8_UNORM, kBgra8Unorm},
      {TEX_FORMAT_RGBA16_FLOAT, kUnknown},   {TEX_FORMAT_RGBA8_UNORM_SRGB, kUnknown},
      {TEX_FORMAT_RGB10A2_UNORM, kUnknown},
  };
  // Other formats are passed as unknown, for the presented image and the one without the HUD
  // alike. The remaining two of the four formats are those of depth and motion, checked after the
  // loop.
  for (const auto& [format, surface] : kFormats) {
    SCOPED_TRACE(format);
    const auto presented = MakeTarget(kOutput.width, kOutput.height, format);
    const auto hudLess = MakeTarget(kOutput.width, kOutput.height, format);
    generation.Prepare(context(), inputs, kOutput);
    std::ignore = generation.Generate(context(), presented, hudLess, {0, 0, 96, 48});
    generation.EndFrame();
    context()->WaitForIdle();
    EXPECT_EQ(fidelityFx.generations.back().presentColor.format, surface);
    EXPECT_EQ(fidelityFx.configurations.back().hudLessColor.format, surface);
  }
  const ffx::PrepareDispatch& prepare = fidelityFx.prepares.back();
  EXPECT_EQ(prepare.view.depth.format, kR32Float);
  EXPECT_EQ(prepare.view.motionVectors.format, kRg16Float);
}

// The layer is 400x200, and its motion vectors have a quarter of each side.
TEST_F(TemporalTest, AnElementOfThe2DLayerGetsTheMotionOfItsNearestLikeness) {
  const auto motion = MakeTarget(100, 50, kMotionVectorFormat), depthCopy = MakeTarget(100, 50, kDepthCopyFormat);
  OverlayMotion layer;
  const auto square = [&](uint64_t key, float x, float y, uint32_t type = kQuads) {
    // The corners go round the square, as a quad list expects. At 4 layer units to a pixel, each
    // square covers 5x5 pixels of the motion texture.
    layer.Record(key, 77, type, std::vector<OverlayPoint>{{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}});
  };
  const auto draw = [&](OverlayMotionCallback callback = nullptr) {
    // A value no element writes here, so pixels that the layer left alone can be told from those
    // with zero motion.
    constexpr float kUntouched[] = {9, 9, 9, 9};
    for (ITexture* target : {motion, depthCopy})
      context()->ClearRenderTarget(test::TargetView(target), kUntouched, kTransition);
    return layer.Draw(renderDevice(), context(), motion, depthCopy, 400, 200, callback);
  };

  square(1, 0, 0, kTriangles);
  EXPECT_FALSE(draw()) << "four vertices are no triangle list";
  square(1, 20, 20);
  square(1, 60, 20);
  square(2, 200, 100);
  square(3, 200, 160);
  EXPECT_TRUE(draw());
  // Two squares with this key were drawn last time, and the one at (60, 20) is nearer than the one
  // at (20, 20). The way back is (8, -4) units, or (2, -1) pixels.
  square(1, 52, 24);
  // The limit lies between these two moves: 63 units still match and give -63 / 4 = -15.75, while
  // 64 units count as a new element with no motion.
  square(2, 263, 100);
  square(3, 264, 160);
  EXPECT_TRUE(draw());
  EXPECT_THAT(MotionAt(motion, 17, 6), IsMotion(2, -1));
  EXPECT_THAT(MotionAt(motion, 13, 10), IsMotion(2, -1)) << "the quad's other triangle";
  EXPECT_THAT(MotionAt(motion, 68, 27), IsMotion(-15.75f, 0));
  EXPECT_THAT(MotionAt(motion, 68, 42), IsMotion(0, 0)) << "too far to be the same";
  EXPECT_THAT(MotionAt(motion, 5, 40), IsMotion(9, 9));
  EXPECT_EQ(Read<float>(depthCopy).At(68, 42), 0);
  // Seven squares were recorded in the two draws and two found their earlier selves. The refused
  // triangle list is not counted.
  EXPECT_THAT(layer.TakeStatistics(), FieldsAre(7, 2));

  // Without this the square would match the one at (52, 24). With nothing to match, its last
  // positions equal its current ones until the callback moves them by 12 units, or 3 pixels.
  layer.Clear();
  square(1, 56, 24);
  draw([](OverlayDraw* draws, size_t count) {
    ASSERT_EQ(count, 1u);
    EXPECT_THAT(draws[0], FieldsAre(77, SizeIs(4), SizeIs(4), false));
    for (OverlayPoint& last : draws[0].lastPositions) last[1] += 12;
  });
  EXPECT_THAT(MotionAt(motion, 16, 8), IsMotion(0, 3));
}

}  // namespace
}  // namespace lumabridge
