#pragma once

#include <rex/ppc/context.h>

#include <array>
#include <cstddef>

#include "src/guest_memory.h"

namespace sl2 {

struct GuestMovedItem {
  std::array<be<float>, 3> position;
  uint8_t unused12[100];
};
static_assert(sizeof(GuestMovedItem) == 112);

struct GuestMovedGroup {
  uint8_t unused0[8];
  be<uint32_t> active;
  uint8_t unused12[4];
  GuestRange<GuestMovedItem> items;
  uint8_t unused24[112];
};
static_assert(sizeof(GuestMovedGroup) == 136);

// An object that the game moves by one fixed step in each frame.
struct GuestSteppedObject {
  uint8_t unused0[40];
  GuestRange<GuestMovedGroup> groups;
  uint8_t unused48[8];
  be<int32_t> pendingResets;  // above 0, its motion is not continuous
  uint8_t unused60;
  uint8_t followsFilmRate;
};
static_assert(offsetof(GuestSteppedObject, pendingResets) == 56 && offsetof(GuestSteppedObject, followsFilmRate) == 61);

// Runs `step` on the object `stepRate` times a second however often this is called, and has the game draw the object
// between its last two steps.
void SubstepFrameUpdate(PPCContext& ctx, uint8_t* base, GuestFunction& step, uint32_t object, double stepRate);

}  // namespace sl2
