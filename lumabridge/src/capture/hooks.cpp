/*
 * Brackets the game's Direct3D calls and passes them on to the trace, the observer and the
 * renderer. Each thread counts its nesting, and its outermost call decides whether the state
 * tracker follows everything inside it. On enter the tracker hears of a call before the renderer
 * captures it; on leave the tracker's result, if there is one, goes to the listeners. A setter may
 * take a shorter path that skips all this unless it makes a wrapped call itself. The leave of an
 * outermost Present ends the frame.
 */
#include "lumabridge/src/capture/hooks.h"

#include <rex/ppc/context.h>

#include <atomic>
#include <memory>
#include <utility>

#include "lumabridge/src/capture/capture.h"
#include "lumabridge/src/capture/state_tracker.h"
#include "lumabridge/src/flags.h"
#include "lumabridge/src/tools/observer.h"
#include "lumabridge/src/tools/trace.h"
#include "platform/thread.h"

REX_DEFINE_FLAG(bool, lumabridge_lean_setters, true, lumabridge::kFlagCategory,
                "Follow the D3D state setters lean (D140): with the renderer alone, a setter's packets are read only "
                "if it wrote some; off, every setter goes through the state tracker's full path");

namespace lumabridge {
namespace {

struct HookThreadState {
  int32_t depth = 0;     // The wrapped calls that this thread is inside.
  bool tracked = false;  // Decided by the outermost call.

  // The outermost call is a setter followed lean, of which the tracker has no record yet.
  bool setterPending = false;
  // Kept from the enter for OpenSetter or CloseSetter, since r3 may hold something else by then.
  uint32_t setterDevice = 0;
  uint32_t setterStart = 0;
};

constinit thread_local HookThreadState threadState;

// Written before the guest runs. The tracker exists when the verifier or the renderer listens.
HookListeners on;
bool leanSetters = false;
std::unique_ptr<StateTracker> tracker;

std::atomic<uint32_t> renderThread{0};  // The thread that last ended a frame; 0 before the first.
std::atomic<uint32_t> frameCounter{0};

bool OnRenderThread() { return renderThread.load(std::memory_order_relaxed) == platform::CurrentThreadId(); }
// False for every thread until the first frame has ended.
bool OnOtherThread() { return renderThread.load(std::memory_order_relaxed) != 0 && !OnRenderThread(); }

void Deliver(const StateTracker::CallResult* result, const uint8_t* base) {
  if (!result) return;
  if (on.observer) observer::OnDraw(*result, *tracker);
  if (on.renderer) renderer::OnCallDone(*result, *tracker, base);
}

// The game's EndVertices is not a call, so the listeners are shown one when the draw is found to be committed.
void ReportCommittedInlineDraw(PPCContext& context, const uint8_t* base) {
  const StateTracker::CallResult* result = tracker->TakeCommittedInlineDraw(base);
  if (!result) return;

  // EndVertices takes the device in r3, but the registers are those of the call now being entered,
  // which may be a QueryIssue with its query there. The game's value is put back before that call
  // goes on.
  const uint64_t r3 = std::exchange(context.r3.u64, result->device);
  if (on.trace) {
    trace::OnCallEnter(D3DCall::EndVertices, context, base, /*internal=*/false, /*otherThread=*/false);
    trace::OnCallLeave(context, base);
  }
  if (on.renderer) renderer::CaptureCall(D3DCall::EndVertices, context, base, /*nested=*/false);
  Deliver(result, base);
  context.r3.u64 = r3;
}

void EndFrame() {
  renderThread.store(platform::CurrentThreadId(), std::memory_order_relaxed);
  // Counted up first, so the first frame is number 1.
  const uint32_t frame = ++frameCounter;
  if (on.trace) trace::OnFrameEnd(frame);
  if (on.observer) observer::OnFrameEnd(frame);
  if (on.renderer) renderer::QueueFrameEnd(frame);
}

}  // namespace

void StartHooks(const Profile& profile, HookListeners listeners) {
  on = listeners;
  tracker.reset();
  if (on.renderer || on.observer) {
    // With only the trace listening the tracker stays null, which keeps `tracked` false for every
    // call.
    tracker = std::make_unique<StateTracker>(profile);
    tracker->SetListeners(on.observer, on.renderer);
  }
  // The lean path returns before the trace and the tracker's OnCall, so it is open only when the
  // renderer listens alone. That also guarantees a tracker wherever this is true.
  leanSetters = on.renderer && !on.trace && !on.observer && REX_FLAG(lumabridge_lean_setters);
  renderThread = 0;
  frameCounter = 0;
  detail::hooksOn = on.trace || on.observer || on.renderer;
}

const HookListeners& Listeners() { return on; }

void OnD3DCallEnter(D3DCall call, PPCContext& context, uint8_t* base) {
  HookThreadState& thread = threadState;
  const D3DCallInfo& info = InfoOf(call);
  const uint32_t device = context.r3.u32;
  // The count before this call: an outermost call takes it from 0 to 1 and is not nested, one made
  // inside it goes from 1 to 2 and is.
  const bool nested = thread.depth++ > 0;

  if (!nested) {
    // Nested calls keep this decision, so a KickSegment inside an untracked TextureUnlock is not
    // followed, though it would be by itself.
    thread.tracked = tracker && info.Tracked();
    // Comes before anything is recorded for the new call, so that the listeners get the earlier
    // draw first.
    if (thread.tracked) ReportCommittedInlineDraw(context, base);
    if (leanSetters && info.Is(D3DCallInfo::kSetter)) {
      thread.setterPending = true;
      thread.setterDevice = device;
      thread.setterStart = tracker->NoteSetter(device, base);
      return;
    }
  } else if (std::exchange(thread.setterPending, false)) {
    tracker->OpenSetter(thread.setterDevice, thread.setterStart);
  }

  if (on.trace) trace::OnCallEnter(call, context, base, nested, OnOtherThread());
  // TextureLock is not a tracked call, so it is handled apart from the block below, and before the
  // game's own lock runs.
  if (call == D3DCall::TextureLock && !nested && on.renderer && OnRenderThread()) renderer::ReadBackLock(context, base);
  if (thread.tracked) {
    tracker->OnCall(call, device, base, nested);
    if (on.renderer) renderer::CaptureCall(call, context, base, nested);
  }
}

void OnD3DCallLeave(D3DCall call, PPCContext& context, uint8_t* base) {
  HookThreadState& thread = threadState;
  const bool nested = --thread.depth > 0;

  // Still pending means that no wrapped call was made inside the setter, so the noted start is
  // enough to finish it.
  if (!nested && std::exchange(thread.setterPending, false)) {
    Deliver(tracker->CloseSetter(call, thread.setterDevice, thread.setterStart, base), base);
    return;
  }

  if (on.trace) trace::OnCallLeave(context, base);
  if (thread.tracked) Deliver(tracker->OnCallDone(call, base, nested), base);
  if (nested) return;
  if (call == D3DCall::BeginTiling && on.renderer) renderer::OnBeginTilingLeft();
  // Last, so that Present's own trace and result are delivered before the frame is closed.
  if (call == D3DCall::Present) EndFrame();
}

}  // namespace lumabridge
