/*
 * Formats the statistics of a finished stretch of frames as log lines. DrawWindow::Add gathers
 * them frame by frame, and WriteReport later passes the filled Report through one writer per
 * subject, in the order the lines appear in the log. Figures of three spans stand side by side:
 * the last frame's, sums over the window, and totals since the start, so each divisor has to fit
 * its figure. Optional parts of the report leave out their lines when absent. Nothing here resets
 * a counter.
 */
#include "lumabridge/src/executor/report.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace lumabridge::renderer {
namespace {

// Compared with a pass's time per frame, not its total: 12 ms over 600 frames is 0.02 ms and goes
// unlisted.
constexpr double kShortestListedPassMs = 0.05;
constexpr size_t kMostListedQueries = 8;
constexpr double kKilobyte = 1024;

// The draw figures on the second line are the last frame's alone, while its GPU times cover
// gpu.count frames and the shader and pipeline counts are running totals. They can't be divided by
// one another.
void WriteFrame(const Report& report) {
  LogFrameLine(report.frame,
               "{} clears, {} resolves ({} skipped); {} render targets, {} resolve targets ({} invalidated by guest "
               "memory changes, {} kept with their memory unchanged; {} fetches in 600 frames read guest memory a "
               "resolve had written)",
               report.counts.clears, report.counts.resolves, report.counts.resolvesSkipped, report.renderTargets.count,
               report.resolvedTextures.count, report.resolves.invalidated, report.resolves.kept,
               report.resolves.guestReads);

  const DrawStatistics& last = report.draws.lastFrame;
  // Without a draw path the shader and pipeline totals print as zeros, because the rest of the
  // line is still wanted.
  const DrawPathTotals totals = report.drawPath.value_or(DrawPathTotals{});
  const TimedCount& gpu = report.gpu.frames;
  LogFrameLine(report.frame,
               "{} draw calls, {} drawn, {} without targets, {} failed, {} waiting for their pipeline; {} KB uploaded "
               "in {} copies; textures: {} resolved, {} guest, {} placeholders (and {} for the other dimension); {} "
               "texture and sampler bindings set, shader resources committed in {} draws (binding sets: {} created, {} "
               "kept, D111); {} shaders, {} pipelines; specialized (D146): {} of {} draws, {} pipelines from {} "
               "shaders; GPU {:.2f} ms average, {:.2f} ms max over {} frames ({} more than 32 frames late)",
               last.draws, last.drawn, last.withoutTargets, last.failed, last.skippedForPipeline,
               last.uploadedBytes >> 10, last.uploadCopies, last.texturesResolved, last.texturesGuest,
               last.texturesPlaceholder, last.texturesPlaceholderOtherDimension, last.bindingsSet, last.commits,
               last.bindingSetsCreated, last.bindingSetsKept, totals.shaders, totals.pipelines, last.specializedDraws,
               last.specializableDraws, totals.specializedPipelines, totals.specializedShaders, Per(gpu.ms, gpu.count),
               gpu.maxMs, gpu.count, report.gpu.notRead);
}

// Takes the times by value because it sorts them, longest first; the report keeps its own order.
// Passes of equal time stay in the order they came in.
std::string PassList(PassTimes times) {
  std::ranges::stable_sort(times.passes, std::greater(), &PassTimes::Pass::ms);
  // At least one, so that a window in which no frame was read back prints zeros instead of
  // dividing by zero. Being a double, it also keeps the fractions of the divisions below.
  const double frames = std::max(times.framesRead, 1u);
  double totalMs = 0;
  std::string list;
  for (const PassTimes::Pass& pass : times.passes) {
    // Added before the short passes are left out, so the total can exceed the sum of the list.
    // Over 600 frames, passes of 1200 ms and 12 ms give one entry of 2.00 ms and a total of 2.02
    // ms.
    totalMs += pass.ms;
    if (pass.ms / frames < kShortestListedPassMs) continue;
    list += fmt::format(" {} {:.2f} ({:.1f}x, {:.1f} draws);", pass.description, pass.ms / frames,
                        Per(pass.runs, frames), Per(pass.draws, frames));
  }
  return fmt::format("{} frames read ({} late, {} with too many passes), {:.2f} ms a frame measured:{}",
                     times.framesRead, times.framesLate, times.framesOverflowed, totalMs / frames, list);
}

// The averages have different divisors: GPU and renderer times go by the frames with a GPU time,
// present intervals and periods by their own counts. An interval needs two frames, so these counts
// need not agree.
std::string FrameKindText(const char* name, const PassTimes::FrameKind& kind) {
  const double period = Per(kind.periods.ms, kind.periods.count);
  // The standard deviation comes from running sums, as the mean of the squares less the square of
  // the mean, so no single interval has to be kept. Periods of 10 and 20 ms give 500 / 2 - 15 * 15
  // = 25, hence 5 ms. Rounding can push the difference of nearly equal periods just below zero,
  // where the square root would be NaN; the maximum prevents that.
  const double deviation = std::sqrt(std::max(0.0, Per(kind.periodSquares, kind.periods.count) - period * period));
  return fmt::format(
      " {} {} frames: GPU {:.2f} ms average, {:.2f} max; renderer CPU {:.2f}; present commands {:.2f} ms apart; the "
      "next frame done on the GPU {:.2f} ms after it (sd {:.2f}, {} intervals);",
      name, kind.gpu.count, Per(kind.gpu.ms, kind.gpu.count), kind.gpu.maxMs, Per(kind.rendererMs, kind.gpu.count),
      Per(kind.presentIntervals.ms, kind.presentIntervals.count), period, deviation, kind.periods.count);
}

void WritePasses(const Report& report) {
  if (!report.passes) return;
  LogFrameLine(report.frame, "[gpu passes] {}", PassList(*report.passes));
  LogFrameLine(report.frame, "[frame kinds]{}{}", FrameKindText("heavy (upscaler applied)", report.passes->heavy),
               FrameKindText("light", report.passes->light));
}

// The two lines are independent of each other. Each tests whether its part is present, not whether
// its count is above zero, so a filter that is there but was applied 0 times still gets its line.
void WriteFilters(const Report& report) {
  if (report.antialiasing) {
    LogFrameLine(report.frame,
                 "antialiasing ({}) applied {} times in {} frames; copies left as they are: {} in the middle of the "
                 "scene (D185), {} after the frame's first (D94)",
                 report.antialiasing->mode, report.antialiasing->applied, report.draws.frames,
                 report.view.midSceneCopies, report.view.laterCopies);
  }
  if (report.windowScalings) {
    LogFrameLine(report.frame, "scaling into the window applied {} times in {} frames", *report.windowScalings,
                 report.draws.frames);
  }
}

// Everything below hangs on the upscaler, the frame generation and camera vote lines included:
// without an upscaler in the report, neither is written, whatever the settings say.
void WriteUpscaler(const ViewSettings& view, const Report& report) {
  if (!report.upscaler) return;
  const Report::Upscaler& upscaler = *report.upscaler;
  // Left out when both counts are zero, which keeps the line from appearing in runs where neither
  // case came up.
  if (upscaler.evaluatedLate != 0 || upscaler.evaluatedAtOnce != 0) {
    LogFrameLine(report.frame,
                 "{} evaluated {} times first thing in the next frame, {} at once after a frame without the view "
                 "(lumabridge_upscale_late, D164)",
                 upscaler.name, upscaler.evaluatedLate, upscaler.evaluatedAtOnce);
  }

  const DrawStatistics& sum = report.draws.sum;
  // Object motion is given per application, not per frame: 4500 motion draws in 300 applications
  // print as 15, even if the window had 600 frames. The lower bound of one avoids a division by
  // zero when the upscaler was never applied.
  const double applications = std::max(upscaler.applied, 1u);
  LogFrameLine(report.frame,
               "{} applied {} times in {} frames, its history started again {} times ({} asked for by the game, D158); "
               "object motion (D48), per application: {:.0f} draws matched with the last frame's, {:.0f} moved, {:.0f} "
               "motion draws ({} max), {:.0f} with the camera's motion (D120)",
               upscaler.name, upscaler.applied, report.draws.frames, upscaler.restarts, upscaler.restartsAskedFor,
               sum.motionMatched / applications, sum.motionMoved / applications, sum.motionDraws / applications,
               report.draws.mostMotionDraws, sum.motionCameraDraws / applications);

  if (view.jitterAfterUpscale) {
    LogFrameLine(report.frame, "{} draws after the upscale point given the view's jitter for their depth test (D161)",
                 report.view.jitteredAfterView);
  }
  if (const auto& generation = report.frameGeneration) {
    LogFrameLine(
        report.frame,
        "frame generation (D123): {} frames generated, {} game frames without one; the game's frames {:.2f} ms "
        "apart; the 2D layer's motion (D124): {} draws, {} matched with the last frame's",
        generation->generated, generation->framesWithout, report.gameFrameIntervalMs, generation->layerDraws,
        generation->layerDrawsMatched);
  }
  // Offers and votes are averaged over the views that voted, and the differences over those that
  // were compared, so views without a result don't pull the averages down.
  if (view.cameraVote) {
    const ViewCounts::CameraVotes& votes = report.view.cameraVotes;
    LogFrameLine(
        report.frame,
        "camera vote (D118): {} of {} views voted, {:.0f} offers and {:.0f} votes for the winner per view; its "
        "difference from the view hook's: {:.3f} px average, {:.3f} px max ({} views compared)",
        votes.voted, votes.views, Per(votes.offers, votes.voted), Per(votes.winnerVotes, votes.voted),
        Per(votes.differenceSum, votes.compared), votes.differenceMax, votes.compared);
  }
}

void WriteView(const ViewSettings& view, const Report& report) {
  if (view.ambientOcclusion) {
    const ViewCounts::AmbientOcclusion& counts = report.view.ambientOcclusion;
    LogFrameLine(report.frame,
                 "ambient occlusion (D178) applied {} times in {} frames ({} with the last view's camera, {} views "
                 "without one); its surfaces copied before translucent draws {} times (D188)",
                 counts.applied, report.draws.frames, counts.withLastCamera, counts.withoutCamera, counts.keeps);
  }
  if (view.scaled) {
    LogFrameLine(report.frame, "the 3D view scaled up on its own (D174) {} times in {} frames", report.view.scaledUp,
                 report.draws.frames);
  }
  // What follows concerns views over two frames only. A line about anything else has to go above
  // this return, or it disappears with the setting.
  if (!view.maySpanTwoFrames) return;

  const ViewCounts::Pairs& pairs = report.view.pairs;
  // Names the one step whose applications the pair counts refer to. The upscaler takes precedence
  // over the view's own scaling; ambient occlusion is what remains and is not checked for, so a
  // further kind of delayed step needs its own case ahead of it.
  const std::string delayed = report.upscaler ? report.upscaler->name
                              : view.scaled   ? "the 3D view's scaling (D174)"
                                              : "the ambient occlusion (D178)";
  LogFrameLine(report.frame,
               "the view over two frames (D159): paused {} times at the first frame's copy, {} applied {} times in the "
               "second frame of a pair ({} of them taken up at its copy, the second frame having drawn nothing of the "
               "view) and {} times within one frame (a frame the game drew whole)",
               pairs.pauses, delayed, pairs.appliedInSecondFrame, pairs.takenUpAtEnd, pairs.appliedWithinOneFrame);
  LogFrameLine(
      report.frame,
      "the second frames' views (D159) started at a draw that wrote depth {} times and at one that only tested "
      "it {} times; {} 3D draws into the scene before them{}",
      pairs.beganWritingDepth, pairs.beganTestingDepth, pairs.drawsBeforeView,
      report.upscaler ? ", without jitter" : "");
}

// The flows are averaged over the window, but unwatched pages and the size of the CPU copy are
// states, so they are taken from the last frame as they stand.
void WriteMemory(const Report& report) {
  const DrawStatistics& sum = report.draws.sum;
  const DrawStatistics& last = report.draws.lastFrame;
  // Sums are divided by the frames first and turned into kilobytes after: 6144000 bytes in 600
  // frames are 10240 a frame, printed as 10 KB.
  const double frames = report.draws.frames;
  LogFrameLine(
      report.frame,
      "per frame, {:.1f} buffer copies average, {} max ({:.1f} with no barrier before them, D149); guest memory "
      "{:.0f} KB copied, {:.0f} KB requested again but unchanged (not copied); {} pages rewritten every frame "
      "left unwatched (D97), {:.0f} KB of them compared per frame (their copy on the CPU {} MB, D110); uploads "
      "ahead (D98): {:.1f} batches per frame, {:.1f} draws each",
      Per(sum.uploadCopies, frames), report.draws.mostCopies, Per(sum.copiesWithoutBarrier, frames),
      Per(sum.uploadedBytes, frames) / kKilobyte, Per(sum.unchangedBytes, frames) / kKilobyte, last.unwatchedPages,
      Per(sum.comparedBytes, frames) / kKilobyte, Megabytes(last.cpuCopyBytes), Per(sum.uploadAheadBatches, frames),
      Per(sum.uploadAheadDraws, sum.uploadAheadBatches));

  // These are totals since the start and must not be divided by the window's frames.
  if (const auto& totals = report.drawPath) {
    LogFrameLine(
        report.frame,
        "since the start, {} guest texture loads ({} MB), {} skipped (data unchanged), {} textures not created "
        "(unsupported format); {} guest textures on the host ({} MB)",
        totals->textureLoads, Megabytes(totals->textureLoadBytes), totals->textureLoadsSkipped,
        totals->texturesNotCreated, totals->hostTextures, Megabytes(totals->hostTextureBytes));
  }
  // Guest textures are counted by the draw path, so their share reads 0 MB when there is none,
  // even though the device's figures are present.
  if (const auto& memory = report.deviceMemory) {
    LogFrameLine(report.frame,
                 "device memory {} MB used in {} MB of pages ({} pages), host-visible {} MB in {} MB; of it: guest "
                 "textures {} MB, render targets {} MB ({}), resolved textures {} MB ({})",
                 Megabytes(memory->used), Megabytes(memory->inPages), memory->pages, Megabytes(memory->hostVisibleUsed),
                 Megabytes(memory->hostVisibleInPages),
                 Megabytes(report.drawPath ? report.drawPath->hostTextureBytes : 0),
                 Megabytes(report.renderTargets.bytes), report.renderTargets.count,
                 Megabytes(report.resolvedTextures.bytes), report.resolvedTextures.count);
  }
}

// With no interval between presents there is nothing to divide by, and the whole group is left
// out, including the swap, queue and record thread lines.
void WritePacing(const Report& report) {
  const TimedCount& intervals = report.presents.intervals;
  if (intervals.count == 0) return;
  // Counts the intervals between presents, which may differ from report.draws.frames. Every
  // per-frame figure in this function uses it; the maxima are single values and stay undivided.
  const double frames = intervals.count;
  LogFrameLine(report.frame,
               "frame interval {:.2f} ms average, {:.2f} ms max; renderer CPU {:.2f} ms per frame; waiting for the GPU "
               "{:.2f} ms per frame, {:.2f} ms max",
               intervals.ms / frames, intervals.maxMs, report.workMs / frames, report.presents.gpuWaits.ms / frames,
               report.presents.gpuWaits.maxMs);

  if (const auto& swaps = report.swaps) {
    LogFrameLine(report.frame,
                 "shown with the guest's swaps (D86): {} at their swap, {} before it (two newer frames waiting), {} "
                 "after waiting {} ms for it; {} skipped (a newer one's swap had executed too)",
                 swaps->atSwap, swaps->beforeSwap, swaps->afterWaiting, SwapQueue::kLongestWait.count(),
                 swaps->skipped);
  }
  // The command count and the restored inline data are the last frame's, the waits are averages.
  // Spared commands are given per spared signal: 1200 signals that spared 6000 commands in 600
  // frames print as 2.0 signals a frame and 5.0 commands each.
  if (const auto& ring = report.ring) {
    LogFrameLine(
        report.frame,
        "on its own thread (D71): {} commands in the last frame; per frame, the game's thread waited {:.2f} ms "
        "for room in the queue ({:.1f} times), the command processor {:.2f} ms at its signals ({:.1f} times; "
        "{:.1f} of its signals spared {:.1f} commands queued after their submission, D142); {} inline draws' "
        "data restored",
        report.commands, ring->roomWaits.ms / frames, Per(ring->roomWaits.count, frames), ring->signalWaits.ms / frames,
        Per(ring->signalWaits.count, frames), Per(ring->spared.signals, frames),
        Per(ring->spared.commands, ring->spared.signals), report.draws.lastFrame.inlineDataRestored);
  }
  // The dropped frames are counted outside the record thread's statistics but are printed only
  // along with them, as a plain count for which no average is taken.
  if (const auto& record = report.recordThread) {
    LogFrameLine(
        report.frame,
        "record thread (D154): per frame, {:.1f} batches of {:.1f} operations; the renderer's thread waited for "
        "it {:.1f} times, {:.3f} ms (at its synchronization points), and {:.2f} times for room; {} frames not "
        "shown, the display's queue a frame too deep (D172)",
        Per(record->batches, frames), Per(record->operations, record->batches), Per(record->idleWaits, frames),
        record->idleWaitMs / frames, Per(record->roomWaits, frames), report.framesDropped);
  }
}

// The first line sums the window, the second counts since the start, so the two don't add up to
// one another.
void WritePipelines(const Report& report) {
  // Gives only the time in brackets; the caller prints the count itself, ahead of the noun it
  // belongs to.
  const auto times = [](const TimedCount& timed) {
    return fmt::format("({:.1f} ms, max {:.1f})", timed.ms, timed.maxMs);
  };
  const DrawStatistics& sum = report.draws.sum;
  LogFrameLine(
      report.frame,
      "created on the render thread: {} shader analyses {}, {} pipelines {}; on worker threads: {} translations "
      "{}; draws skipped: {} while a shader was translated, {} while their pipeline compiled; offscreen draws "
      "that waited for theirs (D101): {} {}, of steady passes that did not (D126): {}",
      sum.shaderAnalyses.count, times(sum.shaderAnalyses), sum.pipelinesCreated.count, times(sum.pipelinesCreated),
      sum.translationsMade.count, times(sum.translationsMade), sum.skippedForShader, sum.skippedForPipeline,
      sum.offscreenWaits.count, times(sum.offscreenWaits), sum.steadyPassesNotWaiting);

  if (const auto& parts = report.pipelineLibraries) {
    LogFrameLine(
        report.frame,
        "pipelines linked from parts (D132), since the start: {} parts made, {} reused, {} pipelines linked, {} "
        "replaced by their whole pipeline, {} made whole for want of parts",
        parts->partsMade, parts->partsReused, parts->linked, parts->replaced, parts->madeWhole);
  }
}

void WriteOcclusionQueries(const Report& report) {
  if (!report.occlusionQueries) return;
  const Report::OcclusionQueries& queries = *report.occlusionQueries;
  // Fills the brackets in the message when no address has a result.
  std::string list = queries.mostSamples.empty() ? " none" : "";
  size_t listed = 0;
  for (const auto& [address, samples] : queries.mostSamples) {
    // The count is compared before it is raised, so eight entries are printed and only a ninth
    // turns into the dots. Exactly eight end without them. The number of addresses in the message
    // comes from the container and includes those not listed.
    if (listed++ == kMostListedQueries) {
      list += " ...";
      break;
    }
    list += fmt::format(" {:#x}: {}", address, samples);
  }
  LogFrameLine(
      report.frame,
      "occlusion queries: {} begun ({} most in a frame, {} over the frame's budget), {} ended, {} results arrived "
      "for {} addresses (most samples per query:{}); {} answered to the command processor, {} before any result",
      queries.begun, queries.mostInAFrame, queries.overBudget, queries.ended, queries.arrived,
      queries.mostSamples.size(), list, queries.answered, queries.answeredWithoutResult);
}

}  // namespace

// Call it once for each frame, since each call also raises the divisor of the averages.
void DrawWindow::Add(const DrawStatistics& frame) {
  // Adds the named fields one by one through pointers to members. A field that is not named below
  // never grows in the sum, so a writer that starts to read a new one from report.draws.sum needs
  // it added here, or it will print the initial value. Fields used only from the last frame can
  // stay out.
  const auto add = [&](auto... fields) { ((sum.*fields += frame.*fields), ...); };
  using S = DrawStatistics;
  add(&S::shaderAnalyses, &S::pipelinesCreated, &S::translationsMade, &S::skippedForShader, &S::skippedForPipeline,
      &S::offscreenWaits, &S::steadyPassesNotWaiting);
  add(&S::uploadCopies, &S::copiesWithoutBarrier, &S::uploadedBytes, &S::unchangedBytes, &S::comparedBytes,
      &S::uploadAheadBatches, &S::uploadAheadDraws);
  add(&S::motionMatched, &S::motionMoved, &S::motionDraws, &S::motionCameraDraws);
  // The peaks are kept apart because they can't be recovered from a sum: 10 and 50 copies leave
  // 60, while the report also wants the 50.
  mostCopies = std::max(mostCopies, frame.uploadCopies);
  mostMotionDraws = std::max(mostMotionDraws, frame.motionDraws);
  lastFrame = frame;
  ++frames;
}

// The first and last lines are written whatever the report holds; the writers between them decide
// for themselves. Reordering the calls reorders the log but changes no figure, as each writer only
// reads the report.
void WriteReport(const Settings& settings, const Report& report) {
  WriteFrame(report);
  WritePasses(report);
  WriteFilters(report);
  WriteUpscaler(settings.view, report);
  WriteView(settings.view, report);
  WriteMemory(report);
  WritePacing(report);
  WritePipelines(report);
  WriteOcclusionQueries(report);
  LogFrameLine(report.frame, "frames presented {}, completed {}; DiligentCore queue fence next {}, completed {}",
               report.queue.framesEnded, report.queue.framesCompleted, report.queue.queueNextFence,
               report.queue.queueCompletedFence);
}

}  // namespace lumabridge::renderer
