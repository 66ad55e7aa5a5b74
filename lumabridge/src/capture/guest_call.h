#pragma once

#include <rex/memory/guest_access.h>
#include <rex/ppc/context.h>

#include <cstdint>

#include "lumabridge/src/capture/d3d_calls.h"

namespace lumabridge {

// A Direct3D call as it was made; by its leave the registers hold other things.
struct GuestCall {
  D3DCall call{};
  CallArguments args{};
  double z = 0;           // f1.
  uint32_t callSite = 0;  // The return address.

  [[nodiscard]] static GuestCall At(D3DCall call, const PPCContext& c) {
    return {call,
            {c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32, c.r10.u32},
            c.f1.f64,
            static_cast<uint32_t>(c.lr)};
  }

  [[nodiscard]] uint32_t Device() const { return args[arg::kDevice]; }
};

// At a call's enter, its caller's own return address; 0 at the top of the guest's stack. Every frame starts with the
// address of the one above it, just below which its function saved the link register.
[[nodiscard]] inline uint32_t CallerSite(const PPCContext& context, const uint8_t* base) {
  constexpr uint32_t kSavedLinkDistance = 8;
  const uint32_t backChain = rex::LoadGuest(base, context.r1.u32);
  return backChain >= kSavedLinkDistance ? rex::LoadGuest(base, backChain - kSavedLinkDistance) : 0;
}

}  // namespace lumabridge
