#pragma once

#include <cstdint>

#include "lumabridge/src/capture/d3d_calls.h"

struct PPCContext;
namespace lumabridge {
struct Profile;
}

// Counts the game's Direct3D calls frame by frame and, when asked, logs whole frames call by call. It needs only the
// hooks, so it works whichever path draws.
namespace lumabridge::trace {

// Whether `lumabridge_trace` is on. The rest is called only if so.
[[nodiscard]] bool Initialize(const Profile& profile);

// On any guest thread; each enter is matched by a leave on the same thread, innermost first. An `internal` call is made
// from inside another hooked one.
void OnCallEnter(D3DCall call, const PPCContext& context, const uint8_t* base, bool internal, bool otherThread);
void OnCallLeave(const PPCContext& context, const uint8_t* base);

// On the game's render thread, after the Present that ended frame `frame`.
void OnFrameEnd(uint32_t frame);

}  // namespace lumabridge::trace
