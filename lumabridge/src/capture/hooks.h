#pragma once

#include <cstdint>

#include "lumabridge/src/capture/d3d_calls.h"

struct PPCContext;

// What happens around each of the game's Direct3D calls, on the guest thread that makes it.
namespace lumabridge {

struct Profile;

// The components that have started.
struct HookListeners {
  bool trace = false;
  bool observer = false;
  bool renderer = false;
};

// From now on the hooks serve these listeners, counting frames from 1. No guest thread may be running.
void StartHooks(const Profile& profile, HookListeners listeners);
[[nodiscard]] const HookListeners& Listeners();

namespace detail {
inline bool hooksOn = false;
}

// While false, the game's Direct3D library runs exactly as it was translated.
[[nodiscard]] inline bool HooksOn() { return detail::hooksOn; }

void OnD3DCallEnter(D3DCall call, PPCContext& context, uint8_t* base);
void OnD3DCallLeave(D3DCall call, PPCContext& context, uint8_t* base);

}  // namespace lumabridge
