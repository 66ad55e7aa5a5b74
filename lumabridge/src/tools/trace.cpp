/*
 * Counts the game's D3D calls frame by frame and, when asked, logs whole frames call by call. Each
 * thread keeps a stack of the calls it is inside: entering a call counts it and notes what must be
 * seen before it runs, and leaving it makes the dump line with the result. OnFrameEnd logs and
 * resets the counts and starts or ends dumps, so a dump covers whole frames. Counters are atomic
 * and the dump's lines are under a mutex, because calls come from several threads. The hooks may
 * be called only after Initialize has returned true.
 */
#include "lumabridge/src/tools/trace.h"

#include <rex/logging.h>
#include <rex/ui/keybinds.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumabridge/src/flags.h"
#include "lumabridge/src/tools/trace_text.h"
#include "platform/thread.h"

REX_DEFINE_FLAG(bool, lumabridge_trace, false, lumabridge::kFlagCategory,
                "Count the game's D3D calls per frame and log a summary; the trace key or lumabridge_trace_dump_at "
                "dumps whole frames, call by call");
// A dumped frame has its counts logged too, whatever the interval.
REX_DEFINE_FLAG(int32_t, lumabridge_trace_interval, 300, lumabridge::kFlagCategory,
                "Trace: log the call counts of one frame every this many frames (0 = never)");
REX_DEFINE_FLAG(int32_t, lumabridge_trace_dump_frames, 1, lumabridge::kFlagCategory,
                "Trace: how many consecutive frames one dump covers");
// Compared with the number of the frame about to begin. If a dump is still running then, the
// automatic one is dropped, and a negative number matches no frame.
REX_DEFINE_FLAG(int32_t, lumabridge_trace_dump_at, 0, lumabridge::kFlagCategory,
                "Trace: dump the frame with this number without pressing the key (0 = off)");

namespace lumabridge::trace {
namespace {

constexpr size_t kIndentPerLevel = 2;

struct CallRecord {
  GuestCall call;
  uint32_t callerSite = 0;
  bool otherThread = false;
  // Taken only while dumping.
  uint32_t commandBufferPosition = 0;
  // Empty unless the call is a draw that was entered during a dump; DumpLine then leaves it out.
  std::string drawState;

  // Not owned here. Calls leave in reverse order, so the enclosing record outlives this one.
  CallRecord* enclosing = nullptr;
  size_t depth = 0;
};

// The top of the stack of calls that this thread is inside; each is owned from its enter to its leave. No container,
// because MinGW may free a thread's variables before it runs their destructors.
constinit thread_local CallRecord* innermostCall = nullptr;

// The depth comes from the record below: 0 for an outermost call, 1 for a call made inside it, and
// so on.
CallRecord& PushCall() {
  auto* record = new CallRecord;
  record->enclosing = std::exchange(innermostCall, record);
  record->depth = record->enclosing ? record->enclosing->depth + 1 : 0;
  return *record;
}

// Hands the top record to the caller, who then owns it. Each leave must follow an enter on the
// same thread, since the top is read to find the record below.
std::unique_ptr<CallRecord> PopCall() {
  return std::unique_ptr<CallRecord>(std::exchange(innermostCall, innermostCall->enclosing));
}

struct CallCounters {
  std::atomic<uint32_t> engine{0};
  std::atomic<uint32_t> internal{0};
  std::atomic<uint32_t> otherThreads{0};
};

class Trace {
 public:
  explicit Trace(const Profile& profile) : profile_(profile) {}

  void OnCallEnter(D3DCall call, const PPCContext& context, const uint8_t* base, bool internal, bool otherThread);
  void OnCallLeave(const PPCContext& context, const uint8_t* base);
  void OnFrameEnd(uint32_t frame);
  void RequestDump() { dumpRequest_ = true; }

 private:
  [[nodiscard]] bool Dumping() const { return framesToDump_ > 0; }
  [[nodiscard]] uint32_t CommandBufferPosition(uint32_t device, const uint8_t* base) const;
  [[nodiscard]] std::string DumpLine(const CallRecord& record, uint32_t result, const uint8_t* base) const;
  void CountFrame(uint32_t frame, bool logged);
  void LogDumpedFrame(uint32_t frame);
  void StartDump(uint32_t firstFrame);

  // A reference, so the profile given to Initialize must outlive the trace.
  const Profile& profile_;
  // Indexed by the call's number, which is also its place in kD3DCalls, where CountFrame finds the
  // name.
  std::array<CallCounters, kD3DCallCount> counters_;
  std::atomic<uint32_t> device_{0};
  std::atomic<bool> deviceChanged_{false};
  std::atomic<bool> dumpRequest_{false};
  // The frames still to be dumped, with the current one included.
  std::atomic<int32_t> framesToDump_{0};

  std::mutex dumpMutex_;  // Guards the two below.
  std::vector<std::string> dumpLines_;
  uint32_t dumpCallNumber_ = 0;
};

void Trace::OnCallEnter(D3DCall call, const PPCContext& context, const uint8_t* base, bool internal, bool otherThread) {
  CallCounters& counters = counters_[static_cast<size_t>(call)];
  // The thread is judged first, so an internal call on another thread counts only under the other
  // threads.
  ++(otherThread ? counters.otherThreads : internal ? counters.internal : counters.engine);

  // Pushed before the early returns and whether or not a dump runs, because OnCallLeave pops in
  // every case.
  CallRecord& record = PushCall();
  record.call = GuestCall::At(call, context);
  record.callerSite = CallerSite(context, base);
  record.otherThread = otherThread;

  const D3DCallInfo& info = InfoOf(call);
  if (!info.deviceCall) return;
  const uint32_t device = record.call.Device();
  // The first device seen is no change, as the former value is then 0. The warning waits for the
  // end of the frame.
  if (const uint32_t former = device_.exchange(device); former != 0 && former != device) deviceChanged_ = true;

  if (!Dumping()) return;
  // Taken now because the call may change both; at its leave only the later state can be read.
  record.commandBufferPosition = CommandBufferPosition(device, base);
  if (info.Is(D3DCallInfo::kDraw)) record.drawState = DescribeDrawState(device, base, profile_);
}

void Trace::OnCallLeave(const PPCContext& context, const uint8_t* base) {
  const std::unique_ptr<CallRecord> record = PopCall();
  // The record is off the stack by now, so enter and leave stay paired without a dump. A call
  // entered before the dump began still gets its line, but without draw state or command buffer
  // range.
  if (!Dumping()) return;

  // r3 holds the result in the PowerPC calling convention. The line is made outside the lock to
  // keep the lock short. Numbers are given at the leave, so a nested call is listed before the one
  // that encloses it.
  const std::string line = DumpLine(*record, context.r3.u32, base);
  const std::lock_guard lock(dumpMutex_);
  dumpLines_.push_back(fmt::format("#{} {}", dumpCallNumber_++, line));
}

// Zero stands for an unknown position when the profile has no offset for it, and DumpLine then
// leaves the range out.
uint32_t Trace::CommandBufferPosition(uint32_t device, const uint8_t* base) const {
  const int32_t offset = profile_.device.command_buffer_write;
  return offset == Profile::kAbsent ? 0 : rex::LoadGuest(base, device + offset);
}

std::string Trace::DumpLine(const CallRecord& record, uint32_t result, const uint8_t* base) const {
  std::string line(record.depth * kIndentPerLevel, ' ');
  line += DescribeCall(record.call, base, profile_);
  if (!record.drawState.empty()) line += " | " + record.drawState;
  line += fmt::format(" -> {:#x} from {:#x} < {:#x}", result, record.call.callSite, record.callerSite);
  if (record.commandBufferPosition != 0) {
    // The second position is read at the leave, so the range spans what was written between enter
    // and leave.
    line += fmt::format(" cb {:#x}..{:#x}", record.commandBufferPosition,
                        CommandBufferPosition(record.call.Device(), base));
  }
  if (record.otherThread) line += fmt::format(" thread={}", platform::CurrentThreadId());
  return line;
}

void Trace::OnFrameEnd(uint32_t frame) {
  // Kept for the whole function, so that the summary, the log and the countdown agree on this
  // frame.
  const bool dumped = Dumping();
  const int32_t interval = REX_FLAG(lumabridge_trace_interval);
  CountFrame(frame, dumped || (interval > 0 && frame % interval == 0));
  if (deviceChanged_.exchange(false)) {
    rex::LogWarning("[lumabridge] trace: the device pointer changed, now {:#x}", device_.load());
  }
  if (dumped) {
    LogDumpedFrame(frame);
    --framesToDump_;
  }

  // A request that comes while a dump runs is dropped.
  const bool asked = dumpRequest_.exchange(false) || std::cmp_equal(REX_FLAG(lumabridge_trace_dump_at), frame + 1);
  // Starting at a frame's end means that the frame in which the key was pressed is not dumped, but
  // the one after it.
  if (asked && !Dumping()) StartDump(frame + 1);
}

// Starts the counts anew, logged or not.
void Trace::CountFrame(uint32_t frame, bool logged) {
  std::string text;
  for (size_t i = 0; i < kD3DCallCount; ++i) {
    // Reading and resetting are one step, so a call counted meanwhile by another thread falls into
    // this frame or the next and is not lost.
    const uint32_t engine = counters_[i].engine.exchange(0);
    const uint32_t internal = counters_[i].internal.exchange(0);
    const uint32_t otherThreads = counters_[i].otherThreads.exchange(0);
    if (!logged || (engine | internal | otherThreads) == 0) continue;
    // The engine's count is shown even when it is 0. For a call named Draw, 12 from the engine, 3
    // internal and 1 from another thread give "Draw=12+3i+1t".
    text += fmt::format(" {}={}", kD3DCalls[i].name, engine);
    if (internal != 0) text += fmt::format("+{}i", internal);
    if (otherThreads != 0) text += fmt::format("+{}t", otherThreads);
  }
  if (logged) rex::LogInfo("[lumabridge] trace frame {} (engine+internal(i)+other threads(t)):{}", frame, text);
}

void Trace::LogDumpedFrame(uint32_t frame) {
  std::vector<std::string> lines;
  {
    const std::lock_guard lock(dumpMutex_);
    // Swapped out so that the slow logging happens without the lock.
    lines.swap(dumpLines_);
  }
  for (const std::string& line : lines) rex::LogInfo("[lumabridge] {}", line);
  rex::LogInfo("[lumabridge] trace: end of dumped frame {} ({} calls)", frame, lines.size());
}

void Trace::StartDump(uint32_t firstFrame) {
  const int32_t frames = std::max(REX_FLAG(lumabridge_trace_dump_frames), 1);
  {
    const std::lock_guard lock(dumpMutex_);
    dumpLines_.clear();  // Another thread's call may have slipped in as the last dump ended.
    dumpCallNumber_ = 0;
  }
  rex::LogInfo("[lumabridge] trace: dumping frames {}..{} (device {:#x}, render thread {})", firstFrame,
               firstFrame + frames - 1, device_.load(), platform::CurrentThreadId());
  // Set last: from here on calls add lines, so the list must already be empty and the numbering
  // back at 0.
  framesToDump_ = frames;
}

std::optional<Trace> instance;

// Only leaves a request, since the key may come in the middle of a frame; OnFrameEnd acts on it.
void OnDumpKey() { instance->RequestDump(); }

}  // namespace

bool Initialize(const Profile& profile) {
  if (!REX_FLAG(lumabridge_trace)) return false;
  instance.emplace(profile);
  // Bound after the trace is made, because the key's handler uses it without a check.
  rex::ui::RegisterBind("bind_lumabridge_trace", "F9", "Lumabridge: dump the next frame's D3D calls", OnDumpKey,
                        /*forDevelopers=*/false);
  const int32_t dumpAt = REX_FLAG(lumabridge_trace_dump_at);
  rex::LogInfo("[lumabridge] trace on: summary every {} frames, F9 (bind_lumabridge_trace) dumps {} frame(s){}",
               REX_FLAG(lumabridge_trace_interval), REX_FLAG(lumabridge_trace_dump_frames),
               dumpAt > 0 ? fmt::format(", automatic dump at frame {}", dumpAt) : "");
  return true;
}

void OnCallEnter(D3DCall call, const PPCContext& context, const uint8_t* base, bool internal, bool otherThread) {
  instance->OnCallEnter(call, context, base, internal, otherThread);
}

void OnCallLeave(const PPCContext& context, const uint8_t* base) { instance->OnCallLeave(context, base); }

void OnFrameEnd(uint32_t frame) { instance->OnFrameEnd(frame); }

}  // namespace lumabridge::trace
