/*
 * Drives the demo game with a clock moved by hand and checks that game time, drawing and waiting
 * stay right at display rates other than the console's 60. Most tests advance PatchedGame::now and
 * then call into the game, because the patches measure frames by that clock and not by real time.
 * The barrier test uses two real threads, and the GPU wait test measures real sleep.
 */
#include <thread>

#include "src/hooks.h"
#include "src/patches/display_rate.h"
#include "standin/guest/d3d/resources.h"
#include "tests/src/patches/patched_game.h"

namespace {

using namespace guest::game;
using namespace std::chrono_literals;
using test::PatchedGame;

// Follows two guest pointers, to the first group and then to its first item, so the mover needs at
// least one item.
float FirstItemX(Object moved) { return moved.Follow(mover::kGroupsBegin).Follow(mover::kItemsBegin)[mover::kItemX]; }

// Whole steps may be off by one at the end of the second, hence the tolerance of 1. Values that
// are scaled to the length of a frame must match 60 console frames closely.
TEST(FrameRate, OneSecondEndsInTheSameStateAtEveryRate) {
  for (const int rate : {60, 120, 144, 240}) {
    SCOPED_TRACE(rate);
    PatchedGame game({{"video_mode_refresh_rate", std::to_string(rate)}});
    World& world = game.world;
    // Left at its 24, the film rate would slow the brightness to 24 steps' worth a second even
    // with the low frame rate off, as a later test expects.
    world.look[look::kFilmRate] = 0;
    world.Start();
    for (int frame = 0; frame < rate; ++frame) {
      // The division drops a fraction: at 144 the frames add up to 64 ns less than a second.
      PatchedGame::now += 1'000'000'000ns / rate;
      world.RunFrame();
    }

    EXPECT_NEAR(FirstItemX(world.crowd), 60, 1);
    EXPECT_NEAR(world.crowd[mover::kDrawnX], 60, 1);
    EXPECT_NEAR(world.lights[lights::kFlickers], 60, 1);
    EXPECT_NEAR(world.microphone[microphone::kSteps], 60, 1);
    EXPECT_NEAR(world.lights[lights::kFramesLit], 60, 1e-3);
    EXPECT_NEAR(world.lights[lights::kBrightness], 1 - std::pow(0.95, 60), 1e-4);
    EXPECT_NEAR(world.microphone[microphone::kAverageMeter], std::pow(0.97, 60), 1e-4);
    EXPECT_NEAR(world.microphone[microphone::kSmoothedLevel], microphone::kLevel * (1 - std::pow(0.97, 60)),
                microphone::kLevel * 0.03);
  }
}

TEST(FrameRate, DrawsAMovedObjectBetweenItsLastTwoStepsUntilAGapComes) {
  PatchedGame game({{"video_mode_refresh_rate", "120"}});
  const Object crowd = game.world.crowd;
  const auto drawnAfter = [&](sl2::PatchTime time) {
    PatchedGame::now += time;
    game.cpu.Call(mover::kStep, {crowd});
    return crowd[mover::kDrawnX].get();
  };
  // Two calls last just over a sixtieth of a second, so calls 1, 3 and 5 step the item to 1, 2 and
  // 3. What is drawn lies between the last two steps: call 3 shows 1, call 4 is halfway at 1.5,
  // call 5 shows 2 and call 6 shows 2.5.
  for (const float expected : {1.0f, 1.0f, 1.0f, 1.5f, 2.0f, 2.5f})
    EXPECT_NEAR(drawnAfter(8'333'334ns), expected, 1e-4);
  EXPECT_EQ(FirstItemX(crowd), 3);

  crowd.Follow(mover::kGroupsBegin)[mover::kItemsEnd] -= mover::kItemSize;
  EXPECT_EQ(drawnAfter(1ms), 3) << "a snapshot that no longer fits is not blended";
  // Three sixtieths would fit into 51 ms, yet the object moves by a single step, from 3 to 4, and
  // is drawn there without blending.
  EXPECT_EQ(drawnAfter(51ms), 4);
}

TEST(FrameRate, FollowsTheFilmsRateOnlyWhenAskedTo) {
  // At 24 frames a second the game leaves out one frame in 2.5, so it makes 36 steps a second; at 120 Hz, 96.
  for (const bool film : {false, true}) {
    PatchedGame game({{"video_mode_refresh_rate", "120"}, {"sl2_fx_low_fps", film ? "true" : "false"}});
    game.world.Start();
    for (int frame = 0; frame < 120; ++frame) {
      PatchedGame::now += 8'333'334ns;
      game.world.RunFrame();
    }
    const World& world = game.world;
    EXPECT_NEAR(world.confetti[mover::kCalls], film ? 36 : 60, 1);
    EXPECT_NEAR(FirstItemX(world.confetti), film ? 12 : 60, 1);
    // With the film's rate each of the 120 frames counts for 36 / 96 of a step, 45 in all, which
    // is also the exponent for the brightness below.
    EXPECT_NEAR(world.lights[lights::kFramesLit], film ? 120 * 36.0 / 96 : 60, 1e-3);
    EXPECT_NEAR(world.lights[lights::kBrightness], 1 - std::pow(0.95, film ? 45 : 24), 1e-4);
    EXPECT_EQ(world.look[look::kStageRate], film ? 12 : 0);
    EXPECT_EQ(world.look[look::kFilmRate], 24);
  }
}

TEST(FrameRate, IsReadFromTheFlagsOnceASecond) {
  PatchedGame game({{"video_mode_refresh_rate", "300"}});
  // The rate of 300 is held to 240. Turning vsync off gives 1000, but the old answer stays through
  // exactly one second and changes a nanosecond later.
  EXPECT_EQ(sl2::GetDisplayRate(), 240);
  const test::ScopedFlag unpaced("vsync", "false");
  PatchedGame::now += 1s;
  EXPECT_EQ(sl2::GetDisplayRate(), 240);
  PatchedGame::now += 1ns;
  EXPECT_EQ(sl2::GetDisplayRate(), 1000);
}

TEST(AudioBarrier, LetsNoThreadRunARoundAhead) {
  constexpr int kRounds = 100;
  PatchedGame game;
  const Object barrier = game.world.barrier;
  // Processor 4 is the one that the second thread reports; its entry lies at four bytes per
  // processor.
  barrier.Inside(4 * 4)[barrier::kFirstTakesPart] = 1;
  std::atomic<int> arrivals = 0;
  const auto mix = [&](uint8_t processor, Object block) {
    PPCContext ctx;
    // Each thread has its own registers and its own block behind r13, which tells the barrier the
    // processor; the guest memory is shared.
    ctx.r13.u64 = block;
    block[barrier::kProcessor] = processor;
    for (int round = 1; round <= kRounds; ++round) {
      ++arrivals;
      Cpu{ctx, game.cpu.base}.Call(barrier::kMeet, {barrier, 7});
      // Both threads count themselves before they meet, so leaving round 3 needs at least 6
      // arrivals. There may be more, as the other thread can already be on its way to round 4.
      EXPECT_GE(arrivals, 2 * round);
    }
  };
  const std::jthread other(mix, 4, game.world.Allocate());
  mix(0, game.world.Allocate());
}

TEST(GpuWait, SpinsFirstAndThenSleeps) {
  PatchedGame game({{"sl2_gpu_wait_sleep_us", "30000"}});
  // The gap between checks is made on the hand-moved clock, while the sleep is timed with
  // SteadyTime. Taking the shortest check keeps a busy machine from breaking the upper bounds.
  const auto shortestOfChecks = [](int checks, sl2::PatchTime apart) {
    auto shortest = sl2::PatchTime::max();
    for (; checks > 0; --checks) {
      PatchedGame::now += apart;
      const auto start = sl2::SteadyTime();
      sl2::ThrottleGpuWait();
      shortest = std::min(shortest, sl2::SteadyTime() - start);
    }
    return shortest;
  };
  EXPECT_LT(shortestOfChecks(10, 10us), 30ms);
  // The eleventh check in a row, still 10 us after the last, is the one that has to sleep.
  EXPECT_GE(shortestOfChecks(1, 10us), 30ms);
  EXPECT_LT(shortestOfChecks(10, 2ms), 30ms) << "each of these begins a new wait";
}

TEST(FenceStamps, ReachTheHeaderWithoutAPageFault) {
  for (const bool unwatched : {true, false}) {
    PatchedGame game({{"sl2_fence_stamps_unwatched", unwatched ? "true" : "false"}});
    rex::memory::Memory& memory = game.machine.memory;
    const Object vertices = game.cpu.At(memory.AllocatePhysical(32)),
                 indices = game.cpu.At(memory.AllocatePhysical(32));
    game.machine.device.SetStreamSource(0, {vertices});
    game.machine.device.SetIndices({indices});

    // Counting starts after the headers are bound, so what counts are the writes made when the
    // device lets go of them below.
    std::atomic<int> faults = 0;
    void* listener = memory.RegisterPhysicalMemoryInvalidationCallback(
        [](void* count, uint32_t start, uint32_t length, bool) {
          ++*static_cast<std::atomic<int>*>(count);
          return std::pair(start, length);
        },
        &faults);
    for (const Object header : {vertices, indices})
      memory.EnablePhysicalMemoryAccessCallbacks(memory.GetPhysicalAddress(header), 32);
    game.machine.device.SetStreamSource(0, {});
    game.machine.device.SetIndices({});
    // The callback holds a pointer to the local counter, so it has to go before the counter does.
    memory.UnregisterPhysicalMemoryInvalidationCallback(listener);

    const uint32_t nextFence = game.machine.device.Object().commands.lastFence + 1;
    EXPECT_EQ(vertices[Field<uint32_t>{8}], nextFence);
    EXPECT_EQ(indices[Field<uint32_t>{8}], nextFence);
    EXPECT_EQ(faults, unwatched ? 0 : 2);
  }
}

}  // namespace
