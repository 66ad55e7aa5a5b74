#include <rex/logging.h>
#include <rex/ppc/function_map.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "src/flags.h"
#include "src/guest_memory.h"
#include "src/patches/run_state.h"

namespace sl2 {

REX_DEFINE_FLAG(std::string, sl2_guitar_fx, "switch", kFlagCategory,
                "The guitar's sound effect in a song: switch (a Stagelark guitar's own effects switch, as on the "
                "console; other guitars have none), wah, flanger, echo, chorus or none (for every guitar)");
REX_DEFINE_FLAG(bool, sl2_guitar_fx_dpad, true, kFlagCategory,
                "The D-pad's left and right change the guitar's sound effect during a song (wah, flanger, echo, "
                "chorus, none), with any guitar or controller");

namespace {

// By the game's numbers.
constexpr std::array<std::string_view, 5> kEffectNames = {"wah", "flanger", "echo", "chorus", "none"};
constexpr int kEffectCount = kEffectNames.size();
constexpr int kNoEffect = kEffectCount - 1;
constexpr int kNotChosen = -1;

constexpr uint32_t kDpadRight = 0x2000;
constexpr uint32_t kDpadLeft = 0x8000;

constexpr size_t kPadCount = 8;
constexpr uint32_t kPadTable = 0x82A812B8;
constexpr uint32_t kPadSkipBytes = 0x82A8125C;

struct GuestPad {
  be<uint32_t> buttons;
  uint8_t unused4[76];
  be<uint32_t> identity;
  uint8_t unused84[20];
};
static_assert(sizeof(GuestPad) == 104);
using GuestPads = std::array<GuestPad, kPadCount>;

struct GuitarFxPadState {
  int effect = kNotChosen;
  int lastChoice = kNotChosen;  // of the flag or the switch
  uint32_t previousButtons = 0;
  bool logged = false;
};

struct GuitarFx {
  std::mutex mutex;
  std::array<GuitarFxPadState, kPadCount> pads;
};

std::optional<size_t> FindPadSlot(uint8_t* base, uint32_t identity) {
  const auto& skipped = At<std::array<uint8_t, kPadCount>>(base, kPadSkipBytes);
  for (size_t slot = 0; slot < kPadCount; ++slot) {
    if (!skipped[slot] && At<GuestPads>(base, kPadTable)[slot].identity == identity) return slot;
  }
  return std::nullopt;
}

std::optional<int> EffectOfFlag() {
  const std::string_view flag = REX_FLAG(sl2_guitar_fx);
  const auto name = std::ranges::find(kEffectNames, flag == "delay" ? "echo" : flag);
  return name == kEffectNames.end() ? std::nullopt : std::optional(static_cast<int>(name - kEffectNames.begin()));
}

void FollowDpad(GuitarFxPadState& pad, size_t slot, uint32_t buttons) {
  const uint32_t pressed = buttons & ~std::exchange(pad.previousButtons, buttons);
  if (!REX_FLAG(sl2_guitar_fx_dpad) || (pressed & (kDpadLeft | kDpadRight)) == 0) return;
  const int from = pad.effect < 0 ? kNoEffect : pad.effect % kEffectCount;
  pad.effect = (from + ((pressed & kDpadRight) != 0 ? 1 : kEffectCount - 1)) % kEffectCount;
  rex::LogInfo("[guitar_fx] pad {}: {} (D-pad)", slot, kEffectNames[pad.effect]);
}

}  // namespace

// The game returns the position of the effects switch of the guitar r4, negative for a guitar without one. The flag
// takes the switch's place, and a change from the D-pad lasts until either of them changes.
REX_REPLACE(0x825BD500, sub_825BD500) {
  const uint32_t identity = ctx.r4.u32;
  original(ctx, base);
  const int switchPosition = ctx.r3.s32;
  const std::optional<size_t> slot = FindPadSlot(base, identity);
  const std::optional<int> flagEffect = EffectOfFlag();
  if (!slot || (!flagEffect && !REX_FLAG(sl2_guitar_fx_dpad))) return;

  auto& state = RunState<GuitarFx>();
  const std::scoped_lock lock(state.mutex);
  GuitarFxPadState& pad = state.pads[*slot];
  if (!std::exchange(pad.logged, true)) {
    rex::LogInfo("[guitar_fx] pad {}: {} (sl2_guitar_fx = {}, D-pad {})", *slot,
                 switchPosition >= 0 ? "a Stagelark guitar's effects switch" : "no effects switch the game reads",
                 REX_FLAG(sl2_guitar_fx), REX_FLAG(sl2_guitar_fx_dpad) ? "on" : "off");
  }
  if (const int choice = flagEffect.value_or(switchPosition); choice >= 0 && choice != pad.lastChoice) {
    pad.effect = pad.lastChoice = choice;
  }
  FollowDpad(pad, *slot, At<GuestPads>(base, kPadTable)[*slot].buttons);
  ctx.r3.s64 = pad.effect;
}

}  // namespace sl2
