// How the game judges notes: the hit window, strums and hammer-ons.

#include <rex/ppc/function_map.h>

#include "src/hooks.h"
#include "src/patches/gameplay_settings.h"
#include "src/patches/player.h"

namespace sl2 {
namespace {

// At the console's value the game's own number stays, whatever it is.
void OverrideLeniency(PPCRegister& leniency, int milliseconds) {
  if (milliseconds != kConsoleLeniencyMs) leniency.f64 = milliseconds;
}

}  // namespace

// The game drops a strum that comes within f12 ms of the last one; a negative interval lets every strum through.
void LiftStrumLimit(PPCRegister& f12) {
  if (GameplaySettings::Get().noStrumLimit) f12.f64 = -1.0;
}

// The game builds the player in r3 with a late window of 100 ms.
REX_REPLACE(0x82664820, SetLateHitWindow) {
  const HitWindowPreset* preset = GameplaySettings::Get().preset;
  auto& player = At<GuestPlayer>(base, ctx.r3.u32);
  original(ctx, base);
  if (preset) player.lateWindowMs = preset->late;
}

// The game tests the time f2 against the note's time f1 with its late window on both sides; a preset has two sides.
REX_REPLACE(0x826630E8, TestHitWindow) {
  const HitWindowPreset* preset = GameplaySettings::Get().preset;
  if (!preset) return original(ctx, base);
  const float lateBy =
      static_cast<float>(ctx.f2.f64) + At<GuestPlayer>(base, ctx.r3.u32).offsetMs - static_cast<float>(ctx.f1.f64);
  ctx.r3.u64 = -preset->early <= lateBy && lateBy <= preset->late;
}

// The game's earliest hammer-on, in f12, is its late window negated.
void SetEarlyHitWindow(PPCRegister& f12) {
  if (const HitWindowPreset* preset = GameplaySettings::Get().preset) f12.f64 = -preset->early;
}

// The game has one leniency for three uses: how late a hammer-on counts, when a HOPO has gone by, and how long a strum
// waits for its frets.
void SetHopoLeniency(PPCRegister& f12) { OverrideLeniency(f12, GameplaySettings::Get().hopoLeniencyMs); }
void SetHopoWindowLeniency(PPCRegister& f0) { OverrideLeniency(f0, GameplaySettings::Get().hopoLeniencyMs); }
void SetStrumLeniency(PPCRegister& f0) { OverrideLeniency(f0, GameplaySettings::Get().strumLeniencyMs); }

// The game is about to lock a note's hammer-on because a wrong fret was pressed.
bool IsHammerOnLockOff() { return !GameplaySettings::Get().antiGhosting; }

// The game is about to end the sustain of the player in r31 because of an overstrum.
bool KeepSustainOnOverstrum(PPCRegister& r31) {
  uint8_t* base = GuestBase();
  return GameplaySettings::Get().overstrumKeepsSustain && base &&
         At<GuestPlayer>(base, r31.u32).classTable == GuestPlayer::kGuitarClassTable;
}

// r3 chooses the game's rule for a note close to the previous one; the rule of single notes makes it a HOPO whenever
// its frets differ.
void ForceChordHopo(PPCRegister& r3) {
  if (GameplaySettings::Get().chordHopos) r3.u64 = 1;
}

}  // namespace sl2
