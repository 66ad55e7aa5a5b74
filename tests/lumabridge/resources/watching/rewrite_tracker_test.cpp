/*
 * Drives a rewrite tracker with a simulated clock to settle when a page that is rewritten again
 * and again stops being watched, and when it is watched again. The helpers end frames and then
 * request a page, so the gap between requests decides the outcome. The clock and the page states
 * carry on from one step of a test to the next.
 */
#include "lumabridge/src/resources/rewrite_tracker.h"

#include <gtest/gtest.h>

namespace lumabridge {
namespace {

using namespace std::chrono_literals;
using State = RewriteTracker::State;

class RewriteTrackerTest : public testing::Test {
 protected:
  void Pass(int frames) {
    while (frames-- > 0) tracker.EndFrame(now += frameTime, unwatching);
  }

  // The page's state after requests that are `gap` frames apart.
  State Rewrite(uint32_t page, int times, int gap) {
    while (times-- > 0) {
      Pass(gap);
      tracker.NoteRequest(page, false);
    }
    return tracker.StateOf(page);
  }

  RewriteTracker tracker{4};
  std::chrono::steady_clock::time_point now;
  std::chrono::microseconds frameTime = 16'667us;
  bool unwatching = true;
};

TEST_F(RewriteTrackerTest, TheEighthRewriteInARowUnwatchesAPage) {
  EXPECT_EQ(Rewrite(0, 7, 16), State::Watched);
  EXPECT_EQ(Rewrite(0, 1, 16), State::Unwatched);
  EXPECT_EQ(Rewrite(1, 8, 0), State::Unwatched);
  // A gap of 17 frames breaks the row, so 20 rewrites never add up to eight. The long wait leaves
  // pages 0 and 1 unwatched.
  EXPECT_EQ(Rewrite(2, 20, 17), State::Watched);
  EXPECT_EQ(tracker.UnwatchedPages(), 2u);

  unwatching = false;
  EXPECT_EQ(Rewrite(0, 20, 1), State::Watched);
  EXPECT_EQ(tracker.UnwatchedPages(), 1u);
}

TEST_F(RewriteTrackerTest, APageThatCalmsDownIsWatchedAgain) {
  Rewrite(0, 8, 1);
  Pass(100);
  tracker.NoteComparison(0, /*unchanged=*/false);
  // The changed comparison restarts the calm period: 119 frames after it are one too few, 120
  // suffice.
  Pass(119);
  EXPECT_EQ(tracker.NoteComparison(0, true), State::Unwatched);
  Pass(1);
  EXPECT_EQ(tracker.NoteComparison(0, true), State::Watched);
  EXPECT_EQ(Rewrite(0, 7, 1), State::Watched);
}

TEST_F(RewriteTrackerTest, TexturesAndResolvesStayWatched) {
  tracker.NoteRequest(0, /*forTexture=*/true);
  // After the texture request the first 16 rewrites do not count, so the 7 that follow are one
  // short.
  EXPECT_EQ(Rewrite(0, 16 + 7, 1), State::Marked);
  EXPECT_EQ(Rewrite(0, 1, 1), State::Unwatched);

  tracker.MarkResolved(0);
  EXPECT_EQ(tracker.UnwatchedPages(), 0u);
  EXPECT_EQ(Rewrite(0, 50, 1), State::Marked);
  tracker.UnmarkResolved(0);
  EXPECT_EQ(tracker.StateOf(0), State::Watched);
}

TEST_F(RewriteTrackerTest, TheWindowKeepsItsTimeAtHigherRatesAndThroughStalls) {
  frameTime = 4'167us;
  Pass(1000);
  frameTime = 100ms;
  // 64 frames of 4.167 ms last about 267 ms, as do 16 of 16.667 ms. The 100 ms frames must not
  // change the learned frame time, or a gap of 64 would fall outside the window.
  EXPECT_EQ(Rewrite(0, 8, 64), State::Unwatched);
  EXPECT_EQ(Rewrite(1, 8, 65), State::Watched);
}

}  // namespace
}  // namespace lumabridge
