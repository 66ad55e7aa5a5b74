#pragma once

#include <rex/system/graphics_system.h>

#include <cstdint>

#include "lumabridge/src/capture/d3d_calls.h"
#include "lumabridge/src/capture/state_tracker.h"

struct PPCContext;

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
// At the leave of an outermost BeginTiling, whether the tracker gave a result or not.
void OnBeginTilingLeft();
void QueueFrameEnd(uint32_t frame);

// At TextureLock on the game's render thread: when the texture holds a resolve, returns only once its pixels are in
// guest memory (D171).
void ReadBackLock(const PPCContext& context, const uint8_t* base);

// The gates that keep the SDK's command processor behind the renderer.
void OnGateWait(void* context, int64_t position, rex::system::SignalType signal);
[[nodiscard]] int64_t OnGatePosition(void* context);
void OnSignalGate(void* context);
// For the renderer's shutdown.
void StopRing();

}  // namespace lumabridge::renderer
