// The game's state of one player in a song. Times are in milliseconds; frets are one bit each.
#pragma once

#include <cstddef>
#include <utility>

#include "src/guest_memory.h"

namespace sl2 {

struct GuestNote {
  static constexpr uint8_t kHopo = 0x80;

  uint8_t unused0[12];
  uint8_t frets;
  uint8_t flags;
  uint8_t unused14[2];
};
static_assert(sizeof(GuestNote) == 16);

struct GuestTrack {
  uint8_t unused0[8];
  GuestRange<GuestNote> notes;
};

struct GuestUser {
  uint8_t unused0[176];
  uint8_t autoplay;
};

struct GuestPlayer {
  static constexpr uint32_t kGuitarClassTable = 0x820DE32C;  // bass players' too

  // None for an index outside the track.
  [[nodiscard]] const GuestNote* Note(uint8_t* base, int32_t index) const {
    const GuestTrack* own = track.In(base);
    const auto notes = own ? own->notes.In(base) : std::span<GuestNote>();
    return index >= 0 && std::cmp_less(index, notes.size()) ? &notes[index] : nullptr;
  }
  // As far as its three switches say.
  [[nodiscard]] bool CanHammer() const { return mustBeSet36 != 0 && mustBeSet53 != 0 && mustBeClear96 == 0; }

  be<uint32_t> classTable;
  uint8_t unused4[8];
  GuestPtr<GuestTrack> track;
  uint8_t unused16[8];
  be<float> lateWindowMs;
  uint8_t unused28[4];
  be<int32_t> firstOpenNote;
  uint8_t mustBeSet36;
  uint8_t unused37[3];
  be<int32_t> sustainedNote;  // -1 for none
  uint8_t unused44[4];
  be<float> offsetMs;  // added to the current time in every window test
  uint8_t unused52;
  uint8_t mustBeSet53;
  uint8_t unused54[42];
  uint8_t mustBeClear96;
  uint8_t unused97[39];
  GuestPtr<GuestUser> user;
  uint8_t unused140[4];
  be<uint32_t> heldFrets;
};
static_assert(offsetof(GuestPlayer, track) == 12 && offsetof(GuestPlayer, lateWindowMs) == 24);
static_assert(offsetof(GuestPlayer, firstOpenNote) == 32 && offsetof(GuestPlayer, sustainedNote) == 40);
static_assert(offsetof(GuestPlayer, offsetMs) == 48 && offsetof(GuestPlayer, mustBeClear96) == 96);
static_assert(offsetof(GuestPlayer, user) == 136 && offsetof(GuestPlayer, heldFrets) == 144);

}  // namespace sl2
