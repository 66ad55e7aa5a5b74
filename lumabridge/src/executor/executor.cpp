/*
 * Runs the commands of the ring one by one. Each first gives waiting frames a chance to be shown,
 * then brings the registers up to date, and only then reaches the stage for its kind, since stages
 * read the registers. The stages share one set of targets, view state and statistics, owned here.
 */
#include "lumabridge/src/executor/executor.h"

#include "lumabridge/src/capture/register_delta.h"
#include "platform/processor.h"

namespace lumabridge::renderer {
namespace {

// Reading the clock costs more than most commands' bookkeeping.
constexpr uint32_t kCommandsPerTimeCheck = 16;

// Adds the time of its scope to the executor's.
class WorkScope {
 public:
  explicit WorkScope(Statistics& statistics) : statistics_(statistics) {}
  ~WorkScope() { statistics_.commandTicks += platform::TimeStampCounter() - start_; }

 private:
  Statistics& statistics_;
  const uint64_t start_ = platform::TimeStampCounter();
};

}  // namespace

// Members are built in the order of their declaration, not of this list: the shared stage needs
// the targets, and every stage copies or refers to the shared one, so it must stay declared ahead
// of them.
Executor::Executor(const Settings& settings, Host& host, CommandRing& ring, Display display)
    : host_(host),
      ring_(ring),
      targets_(settings, host, view_),
      shared_(settings, host, targets_, view_, statistics_),
      frameEnds_(shared_, presentation_, ring),
      presents_(shared_, presentation_, display) {}

void Executor::ExecuteCommand(const Command& command) {
  const WorkScope work(statistics_);
  if (!presentation_.swapQueue.Empty()) {
    // The time is checked at every 16th command executed while frames wait; the count runs on from
    // one wait to the next.
    presents_.PresentSwappedFrames(/*makeRoom=*/false, ++commandsWhileFramesWait_ % kCommandsPerTimeCheck == 0);
  }
  uploadAhead_.BeginCommand();
  ApplyRegisterDeltas(command.delta, registers_.values.data());
  Dispatch(command);
  host_.Queue().Tick();
}

void Executor::Dispatch(const Command& command) {
  switch (command.kind) {
    case CommandKind::Draw: return draws_.ExecuteDraw(command, uploadAhead_);
    case CommandKind::Clear: return clears_.ExecuteClear(command);
    case CommandKind::Resolve: return resolves_.ExecuteResolve(command);
    case CommandKind::BeginTiling: return targets_.BeginTiling(command);
    case CommandKind::EndTiling: return resolves_.ExecuteEndTiling(command);
    case CommandKind::Query: return ExecuteQuery(command);
    case CommandKind::Present: return presents_.ExecutePresent(command);
    case CommandKind::FrameEnd: uploadAhead_.FollowFlag(); return frameEnds_.ExecuteFrameEnd(command);
    case CommandKind::ReadBack: return readBacks_.ExecuteReadBack(command);
    // A command of any other kind has still had its register changes applied.
    default: return;
  }
}

void Executor::ExecuteQuery(const Command& command) {
  const uint32_t flags = command.args[arg::query_issue::kFlags];
  // The queries use the device context themselves, not through a queued operation, so the direct
  // scope must last until both branches are done.
  const RecordQueue::DirectScope direct(host_.Queue());
  OcclusionQueries& queries = host_.post.occlusionQueries;
  if (flags & d3d::kIssueBegin) {
    queries.Begin(host_.device.context, targets_.OutputPixelFactor());
  } else if (flags & d3d::kIssueEnd) {
    queries.End(host_.device.context, command.address);
  }
}

void Executor::OnRingIdle() {
  const WorkScope work(statistics_);
  presents_.PresentSwappedFrames(/*makeRoom=*/false, /*checkTime=*/true);
}

void Executor::OnSwapCount(uint64_t executedSwaps) {
  // Comes from another thread than the rest, so it only notes the count and, if asked to, wakes
  // the ring's consumer.
  if (presentation_.swapQueue.NoteSwapCount(executedSwaps)) ring_.Wake();
}

}  // namespace lumabridge::renderer
