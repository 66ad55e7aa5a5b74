/*
 * Checks the figures the renderer logs and what the executor does at the end of a frame. The first
 * two tests fill in reports by hand and compare the text with values worked out beforehand.
 * FrameEndTest drives an executor without a window through FrameEnd commands, where periodic
 * reports, the freeing of unused textures and changes of flags take effect. The timer test closes
 * its frames by hand, since no present does it there.
 */
#include <gmock/gmock.h>
#include <rex/graphics/flag_changes.h>
#include <rex/memory/memory.h>
#include <rex/system/kernel_state.h>

#include "lumabridge/src/draw/draw_path.h"
#include "lumabridge/src/executor/executor.h"
#include "tests/lumabridge/executor/stage_test.h"
#include "tests/support/scoped_flag.h"

namespace lumabridge::renderer {
namespace {

using test::ScopedFlag;
using testing::HasSubstr;

// Draws and uploads of the frame come from the last Add: 7 draws, 2 KB in 2 copies. The rest
// covers both: (5 + 2) / 2 = 3.5 copies, (4096 + 2048) / 2 bytes = 3 KB, 2 + 1 = 3 pipelines in
// 3.0 + 1.0 ms, with the larger maximum.
TEST(Report, AveragesTheWindowButGivesTheLastFramesDraws) {
  Report report{.frame = 600};
  report.draws.Add({.draws = 9, .uploadCopies = 5, .uploadedBytes = 4096, .pipelinesCreated = {2, 3.0, 2.5}});
  report.draws.Add(
      {.draws = 7, .drawn = 6, .uploadCopies = 2, .uploadedBytes = 2048, .pipelinesCreated = {1, 1.0, 1.0}});
  report.occlusionQueries.emplace();
  // More addresses than the report lists: it gives the total of 12 but breaks off after 0x8.
  for (uint32_t address = 1; address <= 12; ++address) report.occlusionQueries->mostSamples[address] = address * 10;

  const test::LogCapture log;
  WriteReport({}, report);
  for (const char* text : {"[lumabridge] renderer: frame 600: 7 draw calls, 6 drawn,", "2 KB uploaded in 2 copies",
                           "per frame, 3.5 buffer copies average, 5 max", "guest memory 3 KB copied",
                           "3 pipelines (4.0 ms, max 2.5)", "for 12 addresses", " 0x7: 70 0x8: 80 ...);"}) {
    EXPECT_THAT(log.Text(), HasSubstr(text));
  }
  EXPECT_FALSE(log.Contains("frame interval")) << "none was measured";
  // An average over no intervals would divide by zero.
  EXPECT_FALSE(log.Contains("nan"));
}

TEST(RunMeasures, StartAtTheSecondReportAndSumUpTheRun) {
  Report report{.frame = 600, .workMs = 400};
  IntervalHistogram run;
  for (int frame = 0; frame < 200; ++frame) {
    // The intervals add up to 1970 + 49.9 + 50 = 2069.9 ms, which is 96.6 FPS over 200 frames. The
    // 198th in order of length is 24.95 ms, or 40.1 FPS, and the longest gives the 20.0 FPS of the
    // 0.1 % low.
    const double ms = frame < 197 ? 10 : frame < 199 ? 24.95 : 50;
    report.presents.intervals.Add(ms);
    report.presents.eachInterval.push_back(static_cast<float>(ms));
    run.Add(ms);
  }

  const test::LogCapture log;
  const TickRate rate;
  RunMeasures measures;
  // The first report is left out of the run, which is why the summary speaks of one window. Its
  // work is 400 ms / 200 frames = 2.00 ms.
  measures.LogMeasured(report, {.elapsed = 1000, .process = 1000}, rate);
  EXPECT_EQ(log.Text(), "");
  measures.LogMeasured(report, {.elapsed = 3000, .process = 4000, .recordThread = 500}, rate);
  // The summary's percentiles come from the histogram and are coarser than the exact list: 40.0
  // FPS here against 40.1 in the report.
  measures.LogSummary(3000, run);
  for (const char* text :
       {"24.95 ms at the 99th percentile (1 % low 40.1 FPS); 0 of 200 frames", "the record thread 0 %",
        "200 frames, 96.6 FPS average, 1 % low 40.0 FPS, 0.1 % low 20.0 FPS",
        "(over 1 windows of 200 frames), the renderer's work 2.00 ms"}) {
    EXPECT_THAT(log.Text(), HasSubstr(text));
  }
}

class FrameEndTest : public StageTest {
 protected:
  void StartExecutor() {
    Start();
    executor.emplace(settings, *host, ring, Display{});
  }
  // Frame numbers start at 1 and go on across calls, so a test can add up its calls to know which
  // report comes next.
  void EndFrames(int count) {
    Command end = MakeCommand(CommandKind::FrameEnd);
    for (int i = 0; i < count; ++i) {
      end.frame = ++frame;
      executor->ExecuteCommand(end);
    }
  }
  // What a present does for the timers, without a window.
  void EndTimedFrame() {
    host->passTimer.EndFrame(1, 2);
    host->frameTimer.End(context());
    // Lets the GPU finish the closed frame, so that its timings are there to be read when later
    // frames begin.
    context()->WaitForIdle();
    host->frameTimer.Begin(context());
    host->passTimer.BeginFrame();
  }

  CommandRing ring;
  std::optional<Executor> executor;
  uint32_t frame = 0;
};

TEST_F(FrameEndTest, ReportsAtTheFirstAndEvery600thAndFreesWhatAMinuteDidNotUse) {
  const ScopedFlag budget("lumabridge_resolved_memory_mb", "-1");
  StartExecutor();
  executor->ExecuteCommand(ColorClear(ColorSurface(), kRed));
  executor->ExecuteCommand(Resolve(ColorSurface()));
  // A resolve without a surface has nothing to read and is counted as skipped, apart from the one
  // that was made.
  executor->ExecuteCommand(Resolve({}));
  const uint32_t flagChanges = rex::graphics::FlagChangeCount();
  EndFrames(3600);
  EXPECT_EQ(rex::graphics::FlagChangeCount() - flagChanges, 3600u) << "the SDK reads its flags again each frame";
  EXPECT_TRUE(log.Contains("frame 1: 1 clears, 1 resolves (1 skipped); 1 render targets, 1 resolve targets"));
  EXPECT_TRUE(log.Contains("frame 600: 0 clears, 0 resolves (0 skipped); 1 render targets"));
  // Frame 1 and the six multiples of 600 up to 3600.
  EXPECT_EQ(log.Count("frames presented"), 7);
  EXPECT_FALSE(log.Contains("freed after"));

  // At frame 3600 the targets had not been unused for long enough; the check at 4200 is the next
  // one and frees them.
  EndFrames(600);
  EXPECT_TRUE(
      log.Contains("frame 4200: freed after a minute unused: 1 render targets (0 MB), 1 resolved textures (0 MB); "
                   "0 and 0 left"));
}

TEST_F(FrameEndTest, SwitchesTheRecordStageBetweenFramesWithoutLosingWork) {
  StartExecutor();
  uint32_t color = kBlack;
  // Each flag turns recording on by itself. The scoped flag ends with the round, and the frame
  // ends that follow pick up the change.
  for (const auto& [name, value] : {std::pair{"lumabridge_record_delay", "3"}, {"lumabridge_record_thread", "true"}}) {
    const ScopedFlag flag(name, value);
    EndFrames(2);
    ASSERT_TRUE(host->Queue().Recording());
    // A new color in each round, so a texture left over from the round before cannot pass for this
    // one's work.
    executor->ExecuteCommand(ColorClear(ColorSurface(), ++color));
    executor->ExecuteCommand(Resolve(ColorSurface()));
    EXPECT_EQ(Read<uint32_t>(Resolved().texture).At(0, 0), color);
  }
  EndFrames(1);
  EXPECT_FALSE(host->Queue().Recording());
  // The text stops at the letter shared by "on" and "off", so this counts both switches.
  EXPECT_EQ(log.Count("record thread (D154): o"), 2);
  EXPECT_EQ(log.Count("display queue drain (D172): on, with V-Sync"), 1);
}

TEST_F(FrameEndTest, TimersReadEarlierFramesAndThePassTimerKeepsTheRecordThreadOff) {
  const ScopedFlag passes("lumabridge_gpu_passes", "true");
  const ScopedFlag thread("lumabridge_record_thread", "true");
  // The first draw starts the draw path, which mirrors the kernel's memory.
  const ScopedFlag noMapping("lumabridge_map_guest_memory", "false");
  const auto memory = rex::memory::Memory::Create();
  const rex::system::KernelState kernel(*memory);
  Reopen();
  StartExecutor();
  // More pass changes than one frame has room for: 382 of the 400 are timed, and the frame counts
  // as overflowed.
  for (int change = 0; change < 400; ++change) {
    host->passTimer.MarkPass({.kind = change % 2 ? PassKind::Uploads : PassKind::Antialiasing});
  }
  for (int i = 0; i < 34; ++i) {
    EndTimedFrame();
    executor->ExecuteCommand(ColorClear(ColorSurface(), kRed));
    executor->ExecuteCommand(Draw(ColorSurface(), {}));
  }
  EXPECT_EQ(host->frameTimer.TakeWindow().frames.count, 3u);

  const PassTimes times = host->passTimer.TakeTimes();
  // The loop closes 34 frames: the overflowed one and 33 with a clear and a draw. Results lag by
  // three frames, so 31 have been read, 30 of them with a clear and a draw.
  EXPECT_EQ(times.framesRead, 31u);
  EXPECT_EQ(times.framesOverflowed, 1u);
  EXPECT_EQ(times.light.periods.count, 30u);
  std::map<std::string, uint64_t> runs;
  for (const PassTimes::Pass& pass : times.passes) runs[pass.description] = pass.runs;
  EXPECT_EQ(runs["antialiasing"] + runs["uploads"], 382u);
  EXPECT_EQ(runs["clears"], 30u);
  EXPECT_EQ(runs["draws 160x90 TEX_FORMAT_RGBA8_UNORM"], 30u);

  EndFrames(2);
  EXPECT_FALSE(host->Queue().Threaded());
  EXPECT_EQ(log.Count("kept off while lumabridge_gpu_passes measures"), 1);
  // The host belongs to the fixture and outlives the local memory and kernel state, which the draw
  // path uses.
  host->drawPath.reset();
}

}  // namespace
}  // namespace lumabridge::renderer
