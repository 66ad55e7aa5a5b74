// Frets let go a moment too long (the sustain leniency) or pressed too soon (the infinite front end).

#include <rex/ppc/function_map.h>

#include <algorithm>
#include <array>
#include <bit>

#include "src/hooks.h"
#include "src/patches/gameplay_settings.h"
#include "src/patches/player.h"

namespace sl2 {
namespace {

using rex::runtime::CallGuest;

constexpr uint32_t kEndSustain = 0x82663C10;    // r3 player, r4 note
constexpr uint32_t kFindNextNote = 0x826641F8;  // r3 player, f1 time
constexpr uint32_t kHammerOn = 0x82667E58;      // r3 player, f1 time, r5 fret, r6 0

constexpr uint32_t kFretCount = 8;
constexpr uint32_t kAllFrets = (1u << kFretCount) - 1;

// A sustain whose frets are let go, and which the leniency still holds.
struct SustainSlot {
  uint32_t player = 0;  // 0 for a free slot
  int32_t note = -1;
  double releaseMs = -1;  // negative until the first update after the let-go
};

// Without a lock: the game runs its players' fret and strum functions on one thread at a time.
struct HeldSustains {
  std::array<SustainSlot, 8> slots;
};

SustainSlot* FindSlot(uint32_t player) {
  auto& slots = RunState<HeldSustains>().slots;
  const auto slot = std::ranges::find(slots, player, &SustainSlot::player);
  return slot == slots.end() ? nullptr : &*slot;
}

void UpdateHeldSustain(PPCContext& ctx, uint8_t* base, uint32_t address, double nowMs) {
  SustainSlot* slot = FindSlot(address);
  if (!slot) return;
  const auto& player = At<GuestPlayer>(base, address);
  const GuestNote* note = player.sustainedNote == slot->note ? player.Note(base, slot->note) : nullptr;

  if (!note || (note->frets & ~player.heldFrets) == 0) {
    *slot = {};
  } else if (slot->releaseMs < 0) {
    slot->releaseMs = GameplaySettings::Get().sustainLeniencyMs + nowMs;
  } else if (nowMs >= slot->releaseMs) {
    ctx.r3.u64 = address;
    ctx.r4.s64 = std::exchange(*slot, {}).note;
    CallGuest(kEndSustain, ctx, base);
  }
}

// Lower frets may be held under a single note, but not under a chord.
bool FretsMatch(uint32_t noteFrets, uint32_t held) {
  return noteFrets == (std::has_single_bit(noteFrets) ? std::bit_floor(held) : held);
}

void HammerHeldFrets(PPCContext& ctx, uint8_t* base, uint32_t address, double nowMs) {
  const auto& player = At<GuestPlayer>(base, address);
  const uint32_t held = player.heldFrets;
  if (held == 0 || held > kAllFrets || !player.CanHammer()) return;

  ctx.r3.u64 = address;
  ctx.f1.f64 = nowMs;
  CallGuest(kFindNextNote, ctx, base);
  const GuestNote* note = ctx.r3.s32 >= player.firstOpenNote ? player.Note(base, ctx.r3.s32) : nullptr;
  if (!note || (note->flags & GuestNote::kHopo) == 0 || !FretsMatch(note->frets, held)) return;

  ctx.r3.u64 = address;
  ctx.f1.f64 = nowMs;
  ctx.r5.u64 = std::bit_width(held) - 1;
  ctx.r6.u64 = 0;
  CallGuest(kHammerOn, ctx, base);
}

}  // namespace

// The player in r31 has let go of the sustained note r11, and the game is about to end its sustain.
bool TrackSustainRelease(PPCRegister& r31, PPCRegister& r11) {
  if (GameplaySettings::Get().sustainLeniencyMs == 0) return false;
  SustainSlot* slot = FindSlot(r31.u32);
  if (slot && slot->note == r11.s32) return true;
  if (!slot) slot = FindSlot(0);
  if (slot) *slot = {.player = r31.u32, .note = r11.s32};
  return slot != nullptr;
}

// The player in r31 has pressed fret r30, which ends the sustain of note r4 unless it is a fret of a held one.
bool HoldSustainWithinLeniency(PPCRegister& r31, PPCRegister& r30, PPCRegister& r4) {
  uint8_t* base = GuestBase();
  if (GameplaySettings::Get().sustainLeniencyMs == 0 || !base || r30.u32 >= kFretCount) return false;
  const SustainSlot* slot = FindSlot(r31.u32);
  if (!slot || slot->note != r4.s32) return false;
  const GuestNote* note = At<GuestPlayer>(base, r31.u32).Note(base, slot->note);
  return note && (note->frets >> r30.u32 & 1) != 0;
}

// The game updates the frets and strums of the player in r3 at the song time f1; both leniencies follow it.
REX_REPLACE(0x82667858, ApplyFretLeniencies) {
  const GameplaySettings& settings = GameplaySettings::Get();
  const uint32_t player = ctx.r3.u32;
  const double nowMs = ctx.f1.f64;
  original(ctx, base);
  if (settings.sustainLeniencyMs != 0) UpdateHeldSustain(ctx, base, player, nowMs);
  if (settings.infiniteFrontEnd) HammerHeldFrets(ctx, base, player, nowMs);
}

}  // namespace sl2
