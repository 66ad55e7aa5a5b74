/*
 * Checks how the tracker finds the start of the main view and which draws get the jitter, fed one
 * draw at a time. Draw passes a matrix in registers 4 to 7 and returns the viewport offset, which
 * starts at zero, so a value other than zero is jitter the tracker added. The tracker keeps its
 * state between draws, while the request and target are set by each test.
 */
#include "lumabridge/src/draw/translation/view_tracker.h"

#include <gmock/gmock.h>

#include "tests/lumabridge/post/temporal/test_camera.h"

namespace lumabridge {
namespace {

using namespace testing;

class ViewTrackerTest : public Test {
 protected:
  enum class Depth { kUnused, kTested, kWritten };

  // Into an output-sized target, through a viewport with reversed depth. Gives the offset that it was given.
  std::array<float, 2> Draw(Depth depth, const Matrix4& transform) {
    HostDraw draw{
        .request = request, .reference = &target, .mainView = true, .viewport = {.MinDepth = 1, .MaxDepth = 0}};
    draw.description.depthTest = depth != Depth::kUnused;
    draw.description.depthWrite = depth == Depth::kWritten;
    // Cleared so that the flags tell of this draw alone.
    result = {};
    tracker.Follow(draw, {Rows(transform), kMatrixRegisters}, result);
    return {draw.viewport.TopLeftX, draw.viewport.TopLeftY};
  }

  const Matrix4 camera = Perspective(0.9, 1.5, 1, 100);
  DrawRequest request{.jitterPair = {0.25f, -0.125f}};
  HostTarget target{.scale = {0.5f, 0.5f}};
  ViewTracker tracker;
  DrawResult result;
};

TEST_F(ViewTrackerTest, TheViewBeginsAtTheFirstPerspectiveDrawThatWritesDepth) {
  request.seekViewStart = request.aoDraws = true;
  // Writes depth but has no perspective; the next draw has perspective but writes no depth.
  // Neither is enough to begin the view.
  Draw(Depth::kWritten, kIdentityMatrix);
  EXPECT_FALSE(result.viewBegan);
  Draw(Depth::kTested, camera);
  EXPECT_FALSE(result.viewBegan);
  EXPECT_FALSE(tracker.Camera());

  EXPECT_THAT(Draw(Depth::kWritten, camera), Each(0)) << "the last frame had no view";
  EXPECT_TRUE(result.viewBegan);
  EXPECT_THAT(tracker.FirstProjection(), Pointwise(DoubleNear(1e-6), camera));
  EXPECT_THAT(tracker.Camera(), Optional(FieldsAre(Field(&ViewCamera::nearPlane, FloatNear(1, 1e-3f)), 1, 0)));

  // Now that the last frame had a view, the jitter applies, and a depth test is enough.
  request.continuingView = request.lastFrameHadView = true;
  Draw(Depth::kUnused, camera);
  EXPECT_TRUE(result.perspective && !result.viewBegan);
  EXPECT_THAT(Draw(Depth::kTested, camera), ElementsAre(0.25f, -0.125f)) << "a view's second half need not write depth";
  EXPECT_THAT(tracker.JitteredDepthRange(), FieldsAre(1, 0));
}

TEST_F(ViewTrackerTest, ADrawTestedAgainstTheViewsDepthAfterTheUpscaleGetsTheJitterAtItsOwnScale) {
  // When the request asks for jitter, neither perspective nor depth is needed.
  request.jitterDraw = true;
  EXPECT_THAT(Draw(Depth::kUnused, kIdentityMatrix), ElementsAre(0.25f, -0.125f));

  request.jitterDraw = false;
  request.jitterAfterView = true;
  target.scale = {1, 1};
  EXPECT_THAT(Draw(Depth::kTested, kIdentityMatrix), Each(0));
  EXPECT_THAT(Draw(Depth::kUnused, camera), Each(0));
  // After the view, both perspective and a depth test are required. The target's scale is twice
  // the earlier 0.5, so the offset doubles from 0.25 to 0.5.
  EXPECT_THAT(Draw(Depth::kTested, camera), ElementsAre(0.5f, -0.25f));
  EXPECT_TRUE(result.jitterAfterViewApplied);
}

}  // namespace
}  // namespace lumabridge
