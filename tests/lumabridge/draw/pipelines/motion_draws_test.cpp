/*
 * Runs MotionDraws on a real device and reads back the motion vectors it draws. SetUp repeats
 * small frames until the motion pipeline is ready. A test frame then announces ten draws through
 * Consider, draws the seen wall normally to fill the depth target, closes the camera vote and
 * replays into a cleared vector target what moved on its own. Frames build on each other, because
 * a motion is measured from the place that the same identity had in the frame before.
 */
#include "lumabridge/src/draw/translation/motion_draws.h"

#include <gmock/gmock.h>

#include <numbers>

#include "tests/lumabridge/draw/pipelines/shader_rig.h"
#include "tests/lumabridge/post/temporal/test_camera.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;
using namespace testing;

// Walls 2 units away under a field of view of 90 degrees, each with its whole transform in c4 to c7: a unit is one
// pixel. The wall that is seen has identity 0; the others only vote.
class MotionDrawsTest : public ShaderRig {
 protected:
  static constexpr float kUntouched = 9;
  static constexpr uint32_t kVoters = 9;

  void SetUp() override {
    ShaderRig::SetUp();
    // Needed before Describe, which takes the depth format from it. Draw clears colour but not
    // depth, so the Always function below lets each frame's wall replace the depth of the last.
    depthTarget = MakeTarget(kSide, kSide, TEX_FORMAT_D32_FLOAT_S8X24_UINT);
    registers.Set<reg::RB_DEPTHCONTROL>(
        reg::DepthControl{.depthEnable = 1, .depthWrite = 1, .depthFunction = xenos::CompareFunction::Always});
    SetVertices(0, {-20, -20, 60, -20, -20, 60});
    programs = Analyze(R"(
      vfetch r1.xy01, r0.x, vf0, float2, stride=2
      dp4 oPos.x, r1, c4
      dp4 oPos.y, r1, c5
      dp4 oPos.z, r1, c6
      dp4 oPos.w, r1, c7
    )",
                       "mov oC0, c0");
    description = Describe(programs);
    files.emplace(*shaders, *pipelines);
    recorded.emplace(*device().recordQueue);
    motion.emplace(registers, *shaders, *pipelines, *files, *recorded, statistics)
        .Initialize(renderDevice(), {nullptr, systemBuffer, boolLoopBuffer, fetchBuffer, motionBuffer});

    // Nothing is kept until the motion pipeline is ready.
    ASSERT_TRUE(test::WaitUntil([&] {
      // Each try moves the wall on by 0.125, so that it has a motion whenever the pipeline becomes
      // ready.
      Consider(0, wall += 0.125, 0);
      const bool kept = motion->AnyKept();
      // Left open, the votes would add up until the wall's own motion passed for the camera's.
      std::ignore = motion->CloseVote();
      motion->EndFrame(false);
      return kept;
    }));
    // An empty frame, so that the wall's last place in the loop does not count as its previous
    // place in a test's first frame.
    motion->EndFrame(false);
  }

  std::array<ConstantRegister, 4> Transform(double x, double y) const {
    // At distance 2 the view is 4 units wide, and the target is 4 pixels wide, which makes a unit
    // one pixel.
    return Rows(Multiply(Perspective(std::numbers::pi / 2, 1, 1, 10), Translation(x, y, 2)));
  }

  // Announces a draw without issuing it. The identity goes in as firstVertexBase and, apart from
  // the transform, is all that tells the draws apart.
  void Consider(uint32_t identity, double x, double y) {
    constexpr auto side = static_cast<int32_t>(kSide);
    const DrawRequest request{
        .outputWidth = kSide, .outputHeight = kSide, .objectMotion = true, .recordViewDraws = true};
    const HostDraw draw{.request = request,
                        .vertexShader = programs.vertex,
                        .keys = programs.keys,
                        .description = description,
                        .viewport = {0, 0, side, side},
                        .scissor = {0, 0, side, side},
                        .firstVertexBase = identity,
                        .call = {.count = 3}};
    motion->Consider(draw, {Transform(x, y), kMatrixRegisters}, system);
  }

  // The camera has moved everything to `camera`, and the seen wall is `own` further. Gives the wall's motion vector.
  std::array<float, 2> RunFrame(double camera, double own) {
    statistics = {};
    // Nine voters in different places share the camera's motion, so that they outvote a wall that
    // moves differently.
    for (uint32_t voter = 1; voter <= kVoters; ++voter) Consider(voter, camera + voter, camera + voter);
    Consider(0, camera + own, camera);
    const auto rows = Transform(camera + own, camera);
    // The plain draw must use the transform that Consider was given, since the replay is tested
    // against the depth it leaves.
    for (uint32_t row = 0; row < rows.size(); ++row) SetConstant(ShaderType::Vertex, 4 + row, rows[row]);
    PipelineCache::Entry& plain = ReadyPipeline(description, programs);
    Draw(plain, plain.pipeline);

    const auto vectors = MakeTarget(kSide, kSide, TEX_FORMAT_RG16_FLOAT);
    // No motion in these tests comes near 9, so an untouched pixel cannot be taken for a motion of
    // zero.
    context()->ClearRenderTarget(test::TargetView(vectors), Float4{kUntouched, kUntouched}.data(),
                                 RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
    // The vote closes before the replay, because only the full count tells the camera's motion
    // from a draw's own.
    vote = motion->CloseVote();
    motion->Replay(test::TargetView(vectors), test::TargetView(depthTarget));
    motion->EndFrame(false);
    const auto [x, y] = Read<std::array<uint16_t, 2>>(vectors).At(1, 2);
    return {test::HalfToFloat(x), test::HalfToFloat(y)};
  }

  double wall = 0;
  Programs programs{};
  PipelineDescription description;
  DrawStatistics statistics;
  std::optional<PipelineFiles> files;
  std::optional<RecordedContext> recorded;
  // Declared after the objects it is built from, so that it is destroyed before them.
  std::optional<MotionDraws> motion;
  std::optional<CameraVote::Outcome> vote;
};

TEST_F(MotionDrawsTest, OnlyWhatMovedOnItsOwnIsDrawnAndWithTheCalculatedMotion) {
  EXPECT_THAT(RunFrame(0, 0), Each(kUntouched)) << "seen for the first time";
  EXPECT_THAT(RunFrame(0, 0), Each(kUntouched));
  EXPECT_THAT(vote, Optional(Field(&CameraVote::Outcome::votes, 10))) << "what stands still votes too";

  EXPECT_THAT(RunFrame(0.5, 0), Each(kUntouched)) << "the camera's motion is the upscaler's to draw";
  EXPECT_EQ(statistics.motionCameraDraws, 10u);

  for (const bool threaded : {false, true}) {
    device().recordQueue->SetThreaded(threaded);
    // Puts the wall back at 0.5, so that both passes of the loop measure the next motion from the
    // same place.
    RunFrame(0.5, 0);
    // The wall goes from (0.5, 0.5) to (1.75, 1). The vector leads back to the old place in
    // pixels, with y pointing down: 0.5 - 1.75 = -1.25 across and 1 - 0.5 = 0.5 down.
    EXPECT_THAT(RunFrame(1, 0.75), Pointwise(FloatNear(0.02f), {-1.25f, 0.5f}));
    // The wall votes for its own motion, so nine of the ten votes agree. All ten draws moved, but
    // only the wall is drawn again.
    EXPECT_THAT(vote, Optional(FieldsAre(_, kVoters, kVoters + 1)));
    EXPECT_EQ(statistics.motionMoved, 10u);
    EXPECT_EQ(statistics.motionDraws, 1u);
  }
}

}  // namespace
}  // namespace lumabridge
