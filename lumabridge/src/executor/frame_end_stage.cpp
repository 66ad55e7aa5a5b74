/*
 * Does the work due between two frames: it follows flags that can change while running, frees
 * textures long unused, and gathers statistics for the log. ExecuteFrameEnd runs these in a fixed
 * order and clears the frame's counts last. Reports are built by the Take methods, most of which
 * empty the counters they read, so each report covers the time since the one before. A counter
 * taken anywhere else would be missing from the next report.
 */
#include "lumabridge/src/executor/frame_end_stage.h"

#include <Diligent/interfaces_vk.h>
#include <rex/graphics/flag_changes.h>
#include <rex/logging.h>

#include <algorithm>
#include <utility>

#include "lumabridge/src/draw/draw_path.h"
#include "lumabridge/src/flags.h"
#include "lumabridge/src/machine.h"
#include "platform/processor.h"

namespace lumabridge::renderer {
namespace {

// In frames: at 60 frames a second, a report comes every 10 seconds and a summary every 50.
constexpr uint32_t kReportPeriod = 600;
constexpr uint32_t kSummaryPeriod = 3000;
// A working device is never this many submissions behind.
constexpr uint64_t kLostDeviceBacklog = 64;

std::optional<Report::DeviceMemory> DeviceMemoryOf(Diligent::IRenderDevice* device) {
  const auto* vulkan = Diligent::QueryInterface<Diligent::IRenderDeviceVk>(device);
  if (!vulkan) return std::nullopt;
  const Diligent::MemoryStatsVk memory = vulkan->GetMemoryStats();
  return Report::DeviceMemory{memory.DeviceUsed, memory.DeviceAllocated, memory.DevicePages, memory.HostVisibleUsed,
                              memory.HostVisibleAllocated};
}

}  // namespace

void FrameEndStage::ExecuteFrameEnd(const Command& command) {
  const uint32_t framesEnded = ++statistics_.framesEnded;
  FollowRecordDelayFlag();
  FollowRecordThreadFlags();
  rex::graphics::CountFlagChange();
  FreeUnusedTextures(command.frame);
  if (settings_.occlusionQueriesMeasured) host_.post.occlusionQueries.Collect();

  // Taken from the draw path at every frame and summed here until TakeReport empties the sum.
  // Before the first draw there is no draw path, and nothing is added.
  draws_.Add(host_.drawPath ? host_.drawPath->TakeStatistics() : DrawStatistics{});
  // Reports fall on frames 1, 600, 1200 and so on. The summary's period is a multiple of that, so
  // in frame 3000 the report is measured first and the summary can include it.
  if (framesEnded == 1 || framesEnded % kReportPeriod == 0) LogReport(command);
  if (framesEnded % kSummaryPeriod == 0) measures_.LogSummary(command.frame, statistics_.presents.Run());
  if (host_.drawPath) host_.drawPath->EndFrame(view_.continued);
  // Cleared only after the report has copied it.
  statistics_.frame = {};
}

void FrameEndStage::FollowRecordDelayFlag() {
  // A negative flag counts as 0.
  const int32_t delay = std::max(REX_FLAG(lumabridge_record_delay), 0);
  if (delay == host_.Queue().Delay()) return;
  rex::LogInfo("[lumabridge] record queue: DiligentCore operations run every {} commands (a test of the record stage)",
               delay);
  host_.Queue().SetDelay(delay);
}

void FrameEndStage::FollowRecordThreadFlags() {
  const bool asked = REX_FLAG(lumabridge_record_thread);
  // Pass timing wins over the record thread: while it is on, the thread is kept off whatever its
  // flag says, and comes back at a frame end once the timing is off.
  const bool wanted = asked && !host_.passTimer.On();
  if (asked && !wanted && recordThreadKeptOffLog_.Take()) {
    rex::LogInfo("[lumabridge] record thread (D154): kept off while lumabridge_gpu_passes measures (D162)");
  }
  if (wanted != host_.Queue().Threaded()) {
    host_.Queue().SetThreaded(wanted);
    rex::LogInfo("[lumabridge] record thread (D154): {}", wanted ? "on" : "off");
  }

  // Draining depends on the record thread being wanted, so turning that off ends the draining too.
  const bool drain = wanted && REX_FLAG(lumabridge_display_queue_drain);
  // The exchange stores the new value and returns the old one in a single step, so the line is
  // logged only on a change.
  if (presentation_.drain.on.exchange(drain) != drain) {
    rex::LogInfo("[lumabridge] display queue drain (D172): {}", drain ? "on, with V-Sync" : "off");
  }
}

void FrameEndStage::FreeUnusedTextures(uint32_t frame) {
  const uint64_t age = statistics_.presents.FramesInAMinute();
  // Megabytes to bytes: 256 becomes 268435456. The cast comes before the shift, because 4096
  // shifted in 32 bits would overflow. A negative flag gives a budget of 0.
  const uint64_t budget = static_cast<uint64_t>(std::max(REX_FLAG(lumabridge_resolved_memory_mb), 0)) << 20;
  const FreedTextures targets = host_.renderTargets.FreeUnused(age);
  const FreedTextures resolves = host_.resolvedTextures.FreeUnused(age, budget);
  if (targets.count == 0 && resolves.count == 0) return;

  // A freed texture may still be among those remembered as bound, so the next draw must bind
  // everything again.
  host_.ForgetBoundState();
  LogFrameLine(frame,
               "freed after a minute unused: {} render targets ({} MB), {} resolved textures ({} MB); {} and {} left",
               targets.count, Megabytes(targets.bytes), resolves.count, Megabytes(resolves.bytes),
               host_.renderTargets.Count(), host_.resolvedTextures.Count());
}

void FrameEndStage::LogReport(const Command& command) {
  const Report report = TakeReport(command);
  WriteReport(settings_, report);
  WarnOfLostDevice(report.queue);
  measures_.LogMeasured(report,
                        {.elapsed = platform::TimeStampCounter(),
                         .process = ProcessCycleTime(),
                         .rendererThread = ThreadCycleTime(),
                         .recordThread = host_.Queue().RecordThreadCycleTime()},
                        statistics_.tickRate);
}

Report FrameEndStage::TakeReport(const Command& command) {
  // These counts are of this one frame, whereas the draw and view counts below cover all frames
  // since the last report.
  Report report{.frame = command.frame, .commands = command.commandsInFrame, .counts = statistics_.frame};
  // First, because it waits for the record thread, which may still be presenting this frame.
  report.queue = host_.device.QueueState();
  report.draws = std::exchange(draws_, {});
  report.view = std::exchange(statistics_.view, {});
  TakeResources(report);
  TakePasses(report);
  TakeUpscaling(report);
  TakeTimes(report);
  return report;
}

void FrameEndStage::TakeResources(Report& report) {
  report.renderTargets = {host_.renderTargets.Count(), host_.renderTargets.MemoryBytes()};
  report.resolvedTextures = {host_.resolvedTextures.Count(), host_.resolvedTextures.MemoryBytes()};
  report.resolves = host_.resolvedTextures.TakeStatistics();
  // The draw path is made at the first draw, so an early report may have to do without it.
  if (host_.drawPath) {
    report.drawPath = host_.drawPath->Totals();
    report.mirror = host_.drawPath->TakeGuestMemoryStatistics();
  }
  report.deviceMemory = DeviceMemoryOf(host_.device.renderDevice);
  if (host_.device.pipelineLibraries) report.pipelineLibraries = host_.device.PipelineLibraryStatistics();
}

void FrameEndStage::TakePasses(Report& report) {
  PostPasses& post = host_.post;
  if (Antialiasing& pass = post.sceneAntialiasing; pass.On()) {
    report.antialiasing = {std::string(Antialiasing::ModeName(pass.CurrentMode())), pass.TakeApplications()};
  }
  if (post.windowScaling.Enabled()) report.windowScalings = post.windowScaling.TakeApplications();
  if (settings_.occlusionQueriesMeasured) report.occlusionQueries = post.occlusionQueries.TakeStatistics();
}

void FrameEndStage::TakeUpscaling(Report& report) {
  PostPasses& post = host_.post;
  // The statistics are taken only for features that are on; the report's fields for the others
  // keep their defaults.
  if (settings_.view.upscaler) {
    const Upscaler::Statistics counts = post.upscaler.TakeStatistics();
    report.upscaler = {std::string(post.upscaler.Name()),
                       counts.applied,
                       counts.withoutHistory,
                       counts.resetsHonoured,
                       counts.evaluatedLate,
                       counts.evaluatedAtOnce};
  }
  if (settings_.frameGeneration) {
    const FrameGeneration::Statistics frames = post.frameGeneration.TakeStatistics();
    const OverlayMotion::Statistics layer = post.overlayMotion.TakeStatistics();
    report.frameGeneration = {frames.generated, frames.framesWithout, layer.draws, layer.matched};
  }
}

void FrameEndStage::TakeTimes(Report& report) {
  // Read before the ticks are set to zero in the next line. The frame end now running adds its own
  // time only when its command is finished, so that time falls into the next report.
  report.workMs = statistics_.WorkMs();
  statistics_.commandTicks = 0;
  report.presents = statistics_.presents.TakeWindow();
  report.framesDropped = statistics_.presents.TakeDroppedFrames();
  report.gameFrameIntervalMs = presentation_.gameFrameInterval.Ms();
  report.gpu = host_.frameTimer.TakeWindow();
  if (host_.passTimer.On()) report.passes = host_.passTimer.TakeTimes();
  if (settings_.presentWithSwaps) report.swaps = presentation_.swapQueue.TakeStatistics();
  if (host_.Queue().Threaded()) report.recordThread = host_.Queue().TakeStats();
  if (ring_.Threaded()) {
    report.ring = {.roomWaits = ring_.TakeWaitStats(RingWait::Full),
                   .signalWaits = ring_.TakeWaitStats(RingWait::Signal),
                   .spared = ring_.TakeSparedStats(),
                   .sleeps = ring_.TakeSleeps()};
  }
}

void FrameEndStage::WarnOfLostDevice(const QueueStateInfo& queue) {
  // With 100 submissions completed, 164 as the next fence is still quiet and 165 warns. Adding to
  // the completed side avoids an unsigned subtraction that could wrap. The log quota is touched
  // only when the backlog is too long, so healthy reports do not use it up.
  if (queue.queueNextFence <= queue.queueCompletedFence + kLostDeviceBacklog || !lostDeviceLog_.Take()) return;
  rex::LogError(
      "[lumabridge] DiligentCore's command queue is {} submissions behind while frames complete: the Vulkan device is "
      "probably lost (DiligentCore does not report it in release builds)",
      queue.queueNextFence - queue.queueCompletedFence);
}

}  // namespace lumabridge::renderer
