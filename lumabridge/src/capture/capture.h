#pragma once

#include <cstdint>

#include "lumabridge/src/capture/d3d_calls.h"
#include "lumabridge/src/capture/state_tracker.h"

struct PPCContext;
namespace rex::system {
class IGraphicsSystem;
}

namespace lumabridge {
class CommandRing;
struct Profile;
}  // namespace lumabridge

// The game's side of the renderer: it turns the Direct3D calls that make GPU work into commands.
namespace lumabridge::renderer {

struct CaptureSetup {
  CommandRing* ring = nullptr;  // Started.
  const Profile* profile = nullptr;
  rex::system::IGraphicsSystem* graphics = nullptr;  // Needed only with `presentWithSwaps`.
  bool occlusionQueries = false;                     // The renderer measures them.
  bool presentWithSwaps = false;                     // Frames are shown at the game's swaps (D86).
  uint64_t firstSequence = 0;                        // The first value of QuerySwapCount at start-up.
};

// Called when the renderer's device exists, before any guest thread runs and before the gates below are installed.
void StartCapture(const CaptureSetup& setup);

// From the Direct3D hooks, for tracked calls. These never overlap.
void CaptureCall(D3DCall call, const PPCContext& context, const uint8_t* base, bool nested);
void OnCallDone(const StateTracker::CallResult& result, StateTracker& tracker, const uint8_t* base);
// At the leave of an outermost call, whether the tracker gave a result or not.
void OnCallLeft(D3DCall call);
void QueueFrameEnd(uint32_t frame);

// At TextureLock on the game's render thread: when the texture holds a resolve, returns only once its pixels are in
// guest memory (D171).
void ReadBackLock(const PPCContext& context, const uint8_t* base);

// The gates that keep the SDK's command processor behind the renderer.
void OnGateWait(uint64_t position, uint32_t signalType);
[[nodiscard]] uint64_t OnGatePosition();
void OnSignalGate();
// For the process's exit list.
void StopRing();

}  // namespace lumabridge::renderer
