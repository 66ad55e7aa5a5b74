/*
 * Exercises a command ring in which a producer fills slots through Acquire and Submit, and the
 * callback given to Start executes them, either within Submit or on a consumer thread. The
 * threaded tests hold that consumer still with permits, a gate or a wait for a full ring, so that
 * positions, look-ahead and wait statistics come out as exact numbers. The last test stops a ring
 * whose consumer cannot go on.
 */
#include "lumabridge/src/capture/command_ring.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "tests/support/wait.h"

namespace lumabridge {
namespace {

void Push(CommandRing& ring, uint32_t number, bool immediate = true) {
  Command& command = ring.Acquire();
  command.frame = number;
  ring.Submit(immediate);
}

TEST(CommandRing, WithoutAThreadExecutesAtSubmissionAndHandsOutCleanSlots) {
  CommandRing ring;
  uint32_t executed = 0;
  ring.Start(false, [&](const Command&) {
    ++executed;
    EXPECT_EQ(ring.Executing(0), nullptr);
  });
  // One round more than there are slots, so the last Acquire returns a slot that an earlier round
  // left dirty.
  for (uint32_t i = 1; i <= CommandRing::kSlotCount + 1; ++i) {
    Command& command = ring.Acquire();
    ASSERT_TRUE(command.delta.empty() && command.data.empty() && !command.hasFetch && !command.surfaces[4].Present());
    command.delta = {1, 2, 3};
    command.data = {4};
    command.hasFetch = true;
    command.surfaces[4].object = 5;
    ring.Submit(false);
    ASSERT_EQ(executed, i);
  }
  // Cleaning a slot empties its vectors but keeps their storage for the next command.
  EXPECT_GE(ring.Acquire().delta.capacity(), 3u);
  ring.WaitIdle();
  EXPECT_EQ(ring.TakeWaitStats(RingWait::Signal).count, 0u);
}

TEST(CommandRing, LosesAndReordersNothingFullOrEmpty) {
  constexpr uint32_t kCommands = 100'000;
  constexpr uint32_t kStretch = 10'000;
  CommandRing ring;
  uint32_t next = 0;
  uint32_t wrong = 0;
  ring.Start(true, [&](const Command& command) {
    // Frame i carries i % 5 copies of i: frame 7 has the delta {7, 7}, frame 10 an empty one. A
    // lost or reordered command, or leftovers in a reused slot, would count as wrong.
    wrong += command.frame != next || command.delta != std::vector<uint32_t>(next % 5, next);
    // Early in each stretch the consumer stands still until the producer has filled the ring.
    if (next++ % kStretch == 0) {
      EXPECT_TRUE(test::WaitUntil([&] { return ring.Executing(CommandRing::kSlotCount - 1) != nullptr; }));
    }
  });
  std::jthread otherWaiter([&](std::stop_token stop) {
    while (!stop.stop_requested()) ring.WaitIdle();
  });

  for (uint32_t i = 0; i < kCommands; ++i) {
    Command& command = ring.Acquire();
    command.frame = i;
    command.delta.assign(i % 5, i);
    ring.Submit(i % 7 == 0);
    // At its end the producer lets the ring run empty and the consumer fall asleep.
    if (i % kStretch == kStretch - 1) {
      ring.WaitIdle();
      // `next` is a plain integer written by the consumer; reading it here relies on WaitIdle
      // returning after the last command has finished.
      ASSERT_EQ(next, i + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(ring.TakeWaitStats(RingWait::Full).count, 0u);
}

// A ring whose consumer executes one command for each permit.
struct SteppedRing {
  SteppedRing() {
    ring.Start(true, [this](const Command&) {
      permits.Acquire();
      ++executed;
    });
  }
  test::Permits permits;
  std::atomic<uint32_t> executed{0};
  // Declared last and so destroyed first, while the members its callback uses still exist.
  CommandRing ring;
};

TEST(CommandRing, WaitsOnlyForTheCommandsBeforeAPosition) {
  SteppedRing stepped;
  CommandRing& ring = stepped.ring;
  for (uint32_t i = 0; i < 13; ++i) Push(ring, i);
  EXPECT_EQ(ring.ProducerPosition(), 13u);

  auto waiter = std::async(std::launch::async, [&] {
    EXPECT_EQ(ring.ProducerPosition(), CommandRing::kNoPosition);
    ring.WaitUntil(3);
    return stepped.executed.load();
  });
  // Three permits let commands 0 to 2 finish and hold up the fourth, so the waiter reads exactly
  // 3. It did not have to wait for the other 13 - 3 = 10, which the spared statistics report.
  stepped.permits.Release(3);
  EXPECT_EQ(waiter.get(), 3u);
  const RingSparedStats spared = ring.TakeSparedStats();
  EXPECT_EQ(spared.signals, 1u);
  EXPECT_EQ(spared.commands, 10u);

  stepped.permits.Release(10);
  // A position beyond the 13 submitted commands waits for just those 13.
  ring.WaitUntil(1000);
  EXPECT_EQ(stepped.executed, 13u);
  EXPECT_EQ(ring.TakeSparedStats().signals, 0u);
}

TEST(CommandRing, LetsTheConsumerLookAheadAtSubmittedCommandsOnly) {
  CommandRing ring;
  test::Gate submitted;
  std::vector<uint32_t> seen;
  ring.Start(true, [&](const Command& command) {
    submitted.Wait();
    if (command.frame != 11) return;
    EXPECT_EQ(ring.ExecutingPosition(), 1u);
    for (uint64_t offset = 0; const Command* ahead = ring.Executing(offset); ++offset) seen.push_back(ahead->frame);
  });
  for (const uint32_t number : {10, 11, 12, 13}) Push(ring, number);
  // Acquired but not submitted, so the look-ahead from frame 11 must end after 13.
  ring.Acquire().frame = 14;
  submitted.Open();
  ring.WaitIdle();
  EXPECT_EQ(seen, (std::vector<uint32_t>{11, 12, 13}));
}

TEST(CommandRing, CallsTheIdleCallbackAgainAndAgainWhileEmpty) {
  CommandRing ring;
  std::atomic<int> idles{0};
  ring.Start(
      true, [](const Command&) {}, [&] { ++idles; });
  ring.Wake();
  EXPECT_TRUE(test::WaitUntil([&] { return idles >= 3; }));
  // `idles` is destroyed before the ring, so the idle callback has to end here.
  ring.Stop();
}

TEST(CommandRing, StoppingReleasesWaitersAndAbandonsAConsumerThatIsStuck) {
  // Never freed: the abandoned thread is still in it.
  static auto* const stepped = new SteppedRing;
  Push(stepped->ring, 0);
  stepped->permits.Release();
  stepped->ring.WaitIdle();
  std::atomic<bool> released{false};
  Push(stepped->ring, 1);
  Push(stepped->ring, 2);
  std::jthread waiter([&] {
    stepped->ring.WaitIdle();
    released = true;
  });

  stepped->ring.Stop();
  stepped->permits.Release(2);
  EXPECT_TRUE(test::WaitUntil([&] { return released.load(); }));
  // One command ran before the stop and the one in hand may still finish; the third must not
  // start.
  EXPECT_LE(stepped->executed, 2u);
}

}  // namespace
}  // namespace lumabridge
