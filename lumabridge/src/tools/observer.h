#pragma once

#include <cstdint>

#include "lumabridge/src/capture/state_tracker.h"

namespace rex::system {
class IGraphicsSystem;
}

// The draw verifier. For a few frames it compares the state that the tracker rebuilt at each draw call with the state
// that the SDK's command processor has at that call's draw packet, and then logs a report.
namespace lumabridge::observer {

// Whether `lumabridge_verify` is on and the verifier can work. The rest is called only if so.
[[nodiscard]] bool Initialize(const Profile& profile, rex::system::IGraphicsSystem* graphics);

// On the game's render thread: for every result of the tracker, and after the Present that ended frame `frame`.
void OnDraw(const StateTracker::CallResult& result, const StateTracker& tracker);
void OnFrameEnd(uint32_t frame);

}  // namespace lumabridge::observer
