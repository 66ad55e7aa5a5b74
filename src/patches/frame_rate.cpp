// The game's steps that assume 60 frames a second, kept at their speed at any other rate.

#include <rex/ppc/function_map.h>

#include <algorithm>
#include <unordered_map>

#include "src/flags.h"
#include "src/hooks.h"
#include "src/patches/display_rate.h"
#include "src/patches/lent_words.h"
#include "src/patches/run_state.h"
#include "src/patches/substep.h"

namespace sl2 {
namespace {

constexpr uint32_t kVenueLookPointer = 0x82A5DDB4;

struct GuestVenueLook {
  uint8_t unused0[336];
  be<float> filmRate;  // the frames a second of the film that it imitates; 0 for none
};

struct RepeatedSteps {
  std::unordered_map<uint32_t, double> accumulators;
};

// None unless the venue's look imitates a film's frame rate.
GuestVenueLook* FilmLook(uint8_t* base) {
  GuestVenueLook* look = At<GuestPtr<GuestVenueLook>>(base, kVenueLookPointer).In(base);
  return look && look->filmRate > 0 ? look : nullptr;
}

// The steps a second that the game makes at `frameRate` while it imitates a film: it leaves out one frame in so many.
double FilmStepRate(double filmRate, double frameRate) {
  const double whole = std::floor(filmRate + 0.5);
  const double period = whole > kConsoleRate ? 1 : std::floor(2 * kConsoleRate / std::max(1.0, whole) + 0.5) * 0.5;
  return period < 2 ? frameRate : (1 - 1 / period) * frameRate;
}

// The console's film steps that one film step at the display's rate stands for.
double FilmStepRatio(double filmRate, double displayRate) {
  return FilmStepRate(filmRate, kConsoleRate) / FilmStepRate(filmRate * kConsoleRate / displayRate, displayRate);
}

}  // namespace

// The game moves the object in r3 by one 60 Hz step, or by one film step when the object follows the film's rate.
REX_REPLACE(0x823E06E8, RunFrameUpdateAtDisplayRate) {
  const uint32_t object = ctx.r3.u32;
  double stepRate = kConsoleRate;
  LentWords lent;
  if (GuestVenueLook* film = At<GuestSteppedObject>(base, object).followsFilmRate ? FilmLook(base) : nullptr) {
    if (REX_FLAG(sl2_fx_low_fps)) {
      stepRate = FilmStepRate(film->filmRate, kConsoleRate);
    } else {
      lent.Set(film->filmRate, 0);
    }
  }
  if (!IsAboveConsoleRate(GetDisplayRate())) return original(ctx, base);
  SubstepFrameUpdate(ctx, base, original, object, stepRate);
}

// f29 is the share of the way to its target that a value goes in one frame of the console, or of the film.
void ScaleSmoothingToDisplayRate(PPCRegister& f29) {
  uint8_t* base = GuestBase();
  if (!base) return;
  const double rate = GetDisplayRate();
  const double weight = std::clamp(f29.f64, 0.0, 1.0);
  const GuestVenueLook* film = FilmLook(base);
  if (film && REX_FLAG(sl2_fx_low_fps)) {
    if (IsAboveConsoleRate(rate)) f29.f64 = WeightOverFrames(weight, FilmStepRatio(film->filmRate, rate));
    return;
  }
  const double writtenFor = film ? film->filmRate.get() : kConsoleRate;
  if (std::abs(rate - writtenFor) >= 0.5) f29.f64 = WeightOverFrames(weight, writtenFor / rate);
}

// f30 is the length of this frame, in frames of the console.
void ScaleTimeStepToDisplayRate(PPCRegister& f30) {
  uint8_t* base = GuestBase();
  if (!base) return;
  const double rate = GetDisplayRate();
  const GuestVenueLook* film = REX_FLAG(sl2_fx_low_fps) ? FilmLook(base) : nullptr;
  if (!film) {
    f30.f64 = kConsoleRate / rate;
  } else if (IsAboveConsoleRate(rate)) {
    f30.f64 *= FilmStepRatio(film->filmRate, rate);
  }
}

// The game makes this step of the object in r3 once a frame; it is made 60 times a second instead.
REX_REPLACE(0x824DFFF8, RepeatStepAtDisplayRate) {
  const double rate = GetDisplayRate();
  if (!IsAboveConsoleRate(rate)) return original(ctx, base);
  const PPCRegister object = ctx.r3;
  for (int steps = TakeConsoleSteps(ThreadState<RepeatedSteps>().accumulators[object.u32], rate); steps > 0; --steps) {
    ctx.r3 = object;
    original(ctx, base);
  }
}

}  // namespace sl2
