/*
 * Checks the timing decisions behind presentation: which queued frame to show, when to drop one,
 * how present intervals are measured and how a view carries over between frames. Times and GPU
 * costs are passed in as plain values, so no test sleeps or needs a device.
 */
#include <gtest/gtest.h>

#include "lumabridge/src/executor/presentation.h"
#include "lumabridge/src/executor/view_state.h"

namespace lumabridge::renderer {
namespace {

using namespace std::chrono_literals;

constexpr Clock::time_point kStart{1h};

TEST(SwapQueue, ShowsTheNewestFrameWhoseSwapHasExecuted) {
  SwapQueue queue;
  queue.Push(5, 0, kStart);
  queue.Push(6, 1, kStart);
  EXPECT_FALSE(queue.NoteSwapCount(4));
  EXPECT_EQ(queue.PopDue(false, kStart), std::nullopt);

  // Count 6 covers both frames. The newer one, image 1, is shown and the older is counted as
  // skipped, which empties the queue.
  EXPECT_TRUE(queue.NoteSwapCount(6));
  EXPECT_EQ(queue.PopDue(false, kStart), 1u);
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.NoteSwapCount(7));
  const SwapQueue::Statistics counts = queue.TakeStatistics();
  EXPECT_EQ(counts.atSwap, 1u);
  EXPECT_EQ(counts.skipped, 1u);
}

TEST(SwapQueue, GivesUpOnASwapToMakeRoomOrAfterATenthOfASecond) {
  SwapQueue queue;
  queue.Push(5, 2, kStart);
  // A lone frame is not given up to make room; once a second one waits, the older goes first.
  EXPECT_EQ(queue.PopDue(true, kStart), std::nullopt);
  queue.Push(6, 0, kStart + 10ms);
  EXPECT_EQ(queue.PopDue(true, kStart), 2u);

  // Image 0 was pushed at 10 ms, so at 110 ms it has waited exactly 100 ms, which is not yet too
  // long. Without a time, age is not judged at all.
  EXPECT_EQ(queue.PopDue(true, kStart + 110ms), std::nullopt);
  EXPECT_EQ(queue.PopDue(true, std::nullopt), std::nullopt);
  EXPECT_EQ(queue.PopDue(true, kStart + 110ms + 1ns), 0u);
  const SwapQueue::Statistics counts = queue.TakeStatistics();
  EXPECT_EQ(counts.beforeSwap, 1u);
  EXPECT_EQ(counts.afterWaiting, 1u);
}

TEST(DisplayQueueDrain, DropsOneFrameAfterSixteenLateOnesWhileTheGpuHasTimeToSpare) {
  DisplayQueueDrain drain;
  const auto drops = [&](int presents, const DisplayQueueDrain::Present& present) {
    int dropped = 0;
    for (int i = 0; i < presents; ++i) dropped += drain.ShouldDrop(present);
    return dropped;
  };
  constexpr DisplayQueueDrain::Present kLate{.vsync = true, .intervalMs = 16.7, .gpuMs = 10};
  EXPECT_EQ(drops(15, kLate), 0);
  // One present whose previous frame had finished resets the run, so 16 late ones in a row are
  // needed again.
  EXPECT_EQ(drops(1, {.vsync = true, .previousFrameFinished = true, .intervalMs = 16.7, .gpuMs = 10}), 0);
  EXPECT_EQ(drops(15, kLate), 0);
  EXPECT_EQ(drops(1, kLate), 1);
  EXPECT_EQ(drops(64, {.vsync = true, .intervalMs = 16.7, .gpuMs = 14}), 0);
  // A GPU time of 0 does not count as time to spare.
  EXPECT_EQ(drops(64, {.vsync = true, .intervalMs = 16.7, .gpuMs = 0}), 0);
  EXPECT_EQ(drops(64, {.vsync = false, .intervalMs = 16.7, .gpuMs = 10}), 0);
}

TEST(PresentTimes, CountStallsButDoNotSmoothThem) {
  PresentTimes times;
  for (const auto at : {0ms, 10ms, 30ms, 180ms}) times.NotePresent(kStart + at);
  // The 20 ms interval moves the average a tenth of the way from 10, to 11. The 150 ms stall is
  // left out of it but stays in the window's list.
  EXPECT_DOUBLE_EQ(times.SmoothedIntervalMs(), 11);
  EXPECT_EQ(times.FramesInAMinute(), 3600u);
  const PresentWindow window = times.TakeWindow();
  EXPECT_EQ(window.eachInterval, (std::vector<float>{10, 20, 150}));

  // The next window starts from the last present, and the run goes on.
  times.NotePresent(kStart + 185ms);
  // Only the 5 ms since the window was taken count here: 60,000 / 5 = 12,000.
  EXPECT_EQ(times.FramesInAMinute(), 12'000u);
  EXPECT_EQ(times.Run().Frames(), 4u);
  // Sorted, the run is 5, 10, 20 and 150 ms, so the median is the 10. The tolerance allows for an
  // approximate percentile.
  EXPECT_NEAR(times.Run().Percentile(0.5), 10.1, 0.101);
  EXPECT_EQ(times.Run().LongestMs(), 150);
}

TEST(ViewState, APausedViewContinuesWithItsJitterButNotForAThirdFrame) {
  constexpr ViewSettings kSettings{.maySpanTwoFrames = true, .ownScale = true};
  ViewState view;
  view.Begin();
  view.End();
  EXPECT_TRUE(view.EndFrame(kSettings));
  EXPECT_TRUE(view.takenUp && view.lastFrameHadView);

  // EndFrame returns false while the paused view carries over, and DrawsReduced is then true
  // before the next Begin. The third pause in a row breaks the chain, and that frame no longer
  // counts as having had a view.
  for (int pause = 1; pause <= 3; ++pause) {
    view.Begin();
    view.PauseAtCopy(kSettings);
    EXPECT_FALSE(view.DrawsReduced(kSettings));
    const bool chainBroken = pause == 3;
    EXPECT_EQ(view.EndFrame(kSettings), chainBroken);
    EXPECT_EQ(view.continued, !chainBroken);
    EXPECT_EQ(view.DrawsReduced(kSettings), !chainBroken);
    EXPECT_EQ(view.lastFrameHadView, !chainBroken);
  }
}

}  // namespace
}  // namespace lumabridge::renderer
