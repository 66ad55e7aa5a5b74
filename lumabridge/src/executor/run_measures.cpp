/*
 * Turns the figures of a report into log lines, one for the window since the previous report and
 * one for the run so far. LogMeasured compares the processor clocks with those kept from the last
 * call, logs the window and adds it to the running sums. LogSummary divides those sums and takes
 * its frame rates from a histogram that the caller passes in. The first call, and windows without
 * frame intervals, add nothing to the sums.
 */
#include "lumabridge/src/executor/run_measures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "lumabridge/src/machine.h"

namespace lumabridge::renderer {
namespace {

constexpr double kOnePercentLow = 0.99;
constexpr double kTenthPercentLow = 0.999;

double FramesPerSecond(double intervalMs) { return Per(1000, intervalMs); }

// Nearest-rank percentile: 150 intervals at 0.99 give 148.5, rounded up to rank 149, which is
// index 148. The list must not be empty, or rank - 1 would wrap; LogMeasured checks the interval
// count for that. It is taken by value because nth_element reorders it.
double Percentile(std::vector<float> intervals, double fraction) {
  const auto rank = static_cast<size_t>(std::ceil(static_cast<double>(intervals.size()) * fraction));
  const auto element = intervals.begin() + static_cast<ptrdiff_t>(rank - 1);
  std::ranges::nth_element(intervals, element);
  return *element;
}

uint64_t TextureLoads(const Report& report) { return report.drawPath ? report.drawPath->textureLoads : 0; }

}  // namespace

void RunMeasures::LogMeasured(const Report& report, const ProcessorTimes& now, const TickRate& rate) {
  // The starting point moves even when the window isn't logged, so the time of such a window
  // enters no sum.
  const std::optional<ProcessorTimes> before = std::exchange(previous_, now);
  if (before && report.presents.intervals.count != 0) {
    // A thread may have been started or stopped in between.
    const auto since = [&](uint64_t ProcessorTimes::*clock) {
      // The clocks are unsigned, so one that went back, say from 900 to 400, must give 0 rather
      // than a huge wrapped difference.
      const uint64_t start = (*before).*clock;
      return start != 0 && start < now.*clock ? rate.Milliseconds(now.*clock - start) : 0;
    };
    const Elapsed elapsed{since(&ProcessorTimes::elapsed), since(&ProcessorTimes::process),
                          since(&ProcessorTimes::rendererThread), since(&ProcessorTimes::recordThread)};
    LogWindow(report, elapsed);
    AddWindow(report, elapsed);
  }
  // Has to follow AddWindow, which still subtracts the old total.
  previousTextureLoads_ = TextureLoads(report);
  if (report.deviceMemory) mostDeviceMemory_ = std::max(mostDeviceMemory_, report.deviceMemory->used);
}

void RunMeasures::LogWindow(const Report& report, const Elapsed& elapsed) {
  constexpr uint32_t kFramesInMainActivity = 0;  // No title profile tells what that is.
  const uint32_t frames = report.presents.intervals.count;
  const double slowInterval = Percentile(report.presents.eachInterval, kOnePercentLow);
  uint64_t mask = 0;
  // Has to come before the next call, which reads the `mask` that this one fills.
  const int32_t processors = ProcessorsInAffinity(mask);
  const int32_t parked = ParkedProcessors(mask);
  const GuestMemoryStatistics& mirror = report.mirror;
  // Processor time over elapsed time gives the cores in use: 3000 ms in a window of 1000 ms are
  // 3.00 cores.
  LogFrameLine(
      report.frame,
      "measured (D181): frame interval {:.2f} ms at the 99th percentile (1 % low {:.1f} FPS); {} of {} frames in the "
      "game's main activity; the process {:.2f} cores, on {} logical processors (mask {:#x}, {} parked now); the "
      "renderer's thread {:.0f} % of a core, the record thread {:.0f} %; per frame, they slept {:.1f} and {:.1f} "
      "times; the guest memory mirror invalidated by the CPU {:.1f} times ({:.1f} pages) and protected again {:.1f} "
      "times ({:.1f} pages); the mirror up to {} MB",
      slowInterval, FramesPerSecond(slowInterval), kFramesInMainActivity, frames, Per(elapsed.processMs, elapsed.ms),
      processors, mask, parked < 0 ? "unknown how many" : std::to_string(parked),
      100 * Per(elapsed.rendererThreadMs, elapsed.ms), 100 * Per(elapsed.recordThreadMs, elapsed.ms),
      Per(report.ring ? report.ring->sleeps : 0, frames),
      Per(report.recordThread ? report.recordThread->sleeps : 0, frames), Per(mirror.watchNotifications, frames),
      Per(mirror.pagesNotified, frames), Per(mirror.validatedRuns, frames), Per(mirror.validatedPages, frames),
      Megabytes(mirror.bytesInUse));
}

// Keeps totals rather than averages, so that LogSummary gives windows with more frames more
// weight.
void RunMeasures::AddWindow(const Report& report, const Elapsed& elapsed) {
  ++windows_;
  frames_ += report.presents.intervals.count;
  elapsedMs_ += elapsed.ms;
  processMs_ += elapsed.processMs;
  workMs_ += report.workMs;
  recordThreadMs_ += elapsed.recordThreadMs;
  gpu_ += report.gpu.frames;
  framesDropped_ += report.framesDropped;
  drawsSkipped_ += report.draws.sum.skippedForPipeline;
  textureLoads_ += TextureLoads(report) - previousTextureLoads_;
}

void RunMeasures::LogSummary(uint32_t frame, const IntervalHistogram& intervals) const {
  if (intervals.Frames() == 0) return;
  const double low = intervals.Percentile(kOnePercentLow);
  const double lower = intervals.Percentile(kTenthPercentLow);
  // The frame rates cover the frames in the histogram, while the costs per frame cover just the
  // windows that were added. The GPU time is divided by its own count. For the average, 12000 ms
  // over 600 frames are 20 ms, hence 50 FPS.
  LogFrameLine(
      frame,
      "summary so far (D181), all frames: {} frames, {:.1f} FPS average, 1 % low {:.1f} FPS, 0.1 % low {:.1f} "
      "FPS (frame intervals of {:.2f} and {:.2f} ms at the 99th and 99.9th percentiles), the longest {:.1f} ms; "
      "per frame (over {} windows of {} frames), the renderer's work {:.2f} ms, the record thread {:.2f} ms, "
      "the GPU {:.2f} ms; the process {:.2f} cores; {} frames not shown (D172), {} draws skipped while their "
      "pipeline compiled, {} guest texture loads; device memory up to {} MB",
      intervals.Frames(), FramesPerSecond(Per(intervals.SumMs(), intervals.Frames())), FramesPerSecond(low),
      FramesPerSecond(lower), low, lower, intervals.LongestMs(), windows_, frames_, Per(workMs_, frames_),
      Per(recordThreadMs_, frames_), Per(gpu_.ms, gpu_.count), Per(processMs_, elapsedMs_), framesDropped_,
      drawsSkipped_, textureLoads_, Megabytes(mostDeviceMemory_));
}

}  // namespace lumabridge::renderer
