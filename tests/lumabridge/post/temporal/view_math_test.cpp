/*
 * Checks the matrix helpers, the vote on the camera's motion and the matching of objects between
 * frames, all on the CPU with plain numbers. Matrices are stored by rows and multiply column
 * vectors, so a translation sits in the last column. The vote and the object matcher keep state
 * from call to call, so the order of calls within those tests is part of what they check.
 */
#include <gmock/gmock.h>

#include <vector>

#include "lumabridge/src/post/camera_vote.h"
#include "lumabridge/src/post/object_motion.h"
#include "tests/lumabridge/post/temporal/test_camera.h"
#include "tests/support/log_capture.h"

namespace lumabridge {
namespace {

using namespace testing;

const Matrix4 kCamera = Multiply(Perspective(0.9, 1.5, 0.1, 1000), Translation(3, -2, 7));

TEST(ViewMath, InvertsWithPivotingAndRefusesSingularMatrices) {
  // The first pivot is zero, so elimination has to swap rows before it can divide.
  const Matrix4 swapsAndScales = {0, 2, 0, 0, 4, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 3};
  EXPECT_THAT(Invert4x4(swapsAndScales), Optional(Matrix4{0, 0.25, 0, 0, 0.5, 0, 0, 0, 0, 0, -3, 1, 0, 0, 1, 0}));
  EXPECT_FALSE(Invert4x4({}));
  // The second row is twice the first, so no inverse exists although few entries are zero.
  EXPECT_FALSE(Invert4x4({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(ViewMath, FindsAProjectionInRowsOrColumnsButNotAcrossAGap) {
  for (const bool transposed : {false, true}) {
    std::vector<ConstantRegister> constants(7, {1, 0, 0, 0});
    for (int i = 0; i < 16; ++i) {
      constants[3 + (transposed ? i % 4 : i / 4)][transposed ? i / 4 : i % 4] = static_cast<float>(kCamera[i]);
    }
    // The matrix fills entries 3 to 6, which are registers 8 to 11. The place found is an index
    // into the list, not a register number. With 8, 9, 11, 12 the same values no longer lie in
    // four registers in a row and are refused.
    const auto place = FindProjectionInConstants(constants, std::vector<uint8_t>{4, 5, 6, 8, 9, 10, 11});
    ASSERT_THAT(place, Optional(FieldsAre(3, transposed)));
    EXPECT_THAT(MatrixFromConstants(constants, *place), Pointwise(DoubleNear(1e-5), kCamera));
    EXPECT_FALSE(FindProjectionInConstants(constants, std::vector<uint8_t>{4, 5, 6, 8, 9, 11, 12}));
  }
}

TEST(ViewMath, RecoversTheFrustumWhicheverWayDepthRuns) {
  const auto expected = Optional(FieldsAre(FloatNear(0.1f, 1e-3f), FloatNear(1000, 5), FloatNear(0.9f, 1e-5f)));
  EXPECT_THAT(NearFarFov(ToViewMatrix(kCamera)), expected);
  // Swapping the depths of the two planes reverses depth, but near must still come out as the
  // smaller distance.
  EXPECT_THAT(NearFarFov(ToViewMatrix(Perspective(0.9, 1.5, 1000, 0.1))), expected);
  EXPECT_FALSE(NearFarFov(ToViewMatrix(kIdentityMatrix))) << "orthographic";
}

TEST(ViewMath, ComparesReprojectionsInPixels) {
  // Clip space is 2 wide, so 0.003 * 200 / 2 = 0.3 and 0.008 * 100 / 2 = 0.4, a distance of 0.5.
  const Matrix4 shifted = Translation(0.003, 0.008, 0);  // 0.3 and 0.4 pixels of 200x100.
  EXPECT_NEAR(CameraMotionPixels(shifted, kIdentityMatrix, 200, 100), 0.5, 1e-9);
  EXPECT_TRUE(SameCamera(shifted, kIdentityMatrix, 200, 100, 0.51));
  EXPECT_FALSE(SameCamera(shifted, kIdentityMatrix, 200, 100, 0.49));
  // A comparison with NaN is false, so a broken matrix must not pass for the same camera.
  EXPECT_FALSE(SameCamera(Translation(NAN, 0, 0), kIdentityMatrix, 200, 100, 1));
}

TEST(CameraVote, TheLargestGroupOfLikeMotionsWinsWithItsMean) {
  CameraVote vote;
  EXPECT_FALSE(vote.Result());
  // 0.101 joins the group of 0.1 but 0.103 is too far off, which leaves three votes against three.
  for (const double x : {0.5, 0.1, 0.1, 0.101, 0.103, 0.5, 0.5}) {
    EXPECT_THAT(vote.Add(kIdentityMatrix, Translation(x, 0, 0)), Pointee(Translation(x, 0, 0)));
  }
  // A matrix without an inverse gives no reprojection and is not counted: the total stays at 7.
  EXPECT_EQ(vote.Add({}, kIdentityMatrix), nullptr);
  EXPECT_THAT(vote.Result(), Optional(FieldsAre(Translation(0.5, 0, 0), 3, 7))) << "the first, on a tie";
  // The fourth vote breaks the tie, and the mean of 0.1, 0.1, 0.101 and 0.099 is 0.1.
  vote.Add(kIdentityMatrix, Translation(0.099, 0, 0));
  EXPECT_THAT(vote.Result(), Optional(FieldsAre(Pointwise(DoubleNear(1e-12), Translation(0.1, 0, 0)), 4, 8)));

  vote.Reset();
  // Sixteen motions get one vote each. The last four calls repeat a seventeenth, which would win
  // if it had a group; they still count in the total of 20.
  for (int i = 0; i < 20; ++i) vote.Add(kIdentityMatrix, Translation(0.05 * std::min(i, 16), 0, 0));
  EXPECT_THAT(vote.Result(), Optional(FieldsAre(kIdentityMatrix, 1, 20))) << "a seventeenth motion gets no votes";
}

TEST(ObjectMotion, TellsAnObjectsOwnChangesFromThoseOfTheRegistersThatTheViewShares) {
  const test::LogCapture log;
  ObjectMotion motion;
  const auto draw = [&](uint64_t key, float camera, float place) {
    return motion.Match(key, std::array{ConstantRegister{camera}, ConstantRegister{place}},
                        std::array<uint8_t, 2>{2, 9});
  };
  const auto was = [](float place) { return ElementsAre(_, ConstantRegister{place}); };

  EXPECT_FALSE(draw(1, 100, 1).found);
  // Register 2 holds the same value in all three draws while register 9 differs, which is how the
  // shared one is told apart.
  for (const float place : {10.0f, 20.0f}) EXPECT_FALSE(draw(2, 100, place).found);
  motion.EndFrame();
  EXPECT_EQ(log.Text(), "[lumabridge] object motion: the registers the main view shares: c2\n");

  // Just the shared register changed, so the object is found but has not moved by itself.
  EXPECT_THAT(draw(1, 101, 1), FieldsAre(true, false, was(1)));
  EXPECT_FALSE(draw(3, 101, 1).found);
  EXPECT_THAT(draw(2, 101, 11), FieldsAre(true, true, was(10)));
  // 18 is nearer to 20 than to 10, so it takes the other of the two draws with this key.
  const ObjectMotion::LastDraw last = draw(2, 101, 18);
  EXPECT_THAT(last, FieldsAre(true, true, was(20))) << "the nearer of two like objects";
  const std::array current{ConstantRegister{101}, ConstantRegister{18}};
  EXPECT_TRUE(motion.SameRows(current, last.constants, 1, 2));
  EXPECT_FALSE(motion.SameRows(current, last.constants, 0, 1));

  motion.EndFrame();
  // Closes a frame without draws, after which the draws of the frame before it are forgotten.
  motion.EndFrame();
  EXPECT_FALSE(draw(1, 101, 1).found) << "it was not drawn in the last frame";
}

}  // namespace
}  // namespace lumabridge
