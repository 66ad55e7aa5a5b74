/*
 * Turns SDL events into two answers: which family of button glyphs the hints show, and whether the
 * active gamepad is in use. Observe updates that state from each event, and ApplyGlyphs passes the
 * glyphs on to the UI. Once a key, a click, the wheel or the active gamepad has fixed the family,
 * ApplyGlyphs no longer picks one from the connected gamepads.
 */
#include "launcher/shell/input_source.h"

#include <SDL3/SDL_events.h>

#include <cstdlib>
#include <utility>

#include "launcher/controls/gamepads.h"

namespace launcher {
namespace {

using ui::GlyphFamily;

constexpr int kHalfTravel = 16000;

struct PadNaming {
  GlyphFamily family;
  const char* backLabel;
};

PadNaming NamingOf(SDL_GamepadType type) {
  switch (type) {
    case SDL_GAMEPAD_TYPE_XBOXONE: return {GlyphFamily::Xbox, "View"};
    case SDL_GAMEPAD_TYPE_PS3: return {GlyphFamily::PlayStation, "Select"};
    case SDL_GAMEPAD_TYPE_PS4: return {GlyphFamily::PlayStation, "Share"};
    case SDL_GAMEPAD_TYPE_PS5: return {GlyphFamily::PlayStation, "Create"};
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return {GlyphFamily::Nintendo, "−"};
    default: return {GlyphFamily::Xbox, "Back"};
  }
}

}  // namespace

void InputSource::Observe(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_WHEEL:
      family_ = GlyphFamily::Keyboard;
      familyFixed_ = true;
      [[fallthrough]];
    // Motion alone takes the gamepad out of use but leaves the glyphs as they are.
    case SDL_EVENT_MOUSE_MOTION: padInUse_ = false; break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      if (AxisNewlyPushed(event.gaxis.which, event.gaxis.axis, event.gaxis.value)) PadPressed(event.gaxis.which);
      break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      // PadPressed ignores a gamepad that isn't active, so a button asks for activation first. An
      // axis push doesn't.
      SetActiveGamepad(event.gbutton.which);
      PadPressed(event.gbutton.which);
      break;
  }
}

void InputSource::ApplyGlyphs() {
  if (!familyFixed_) {
    const auto gamepads = ListGamepadsWithoutTwins();
    // Starting from the keyboard brings its glyphs back when the last gamepad is gone.
    family_ = GlyphFamily::Keyboard;
    if (!gamepads.empty()) NameAfter(gamepads.front());
  }
  ui::SetPadGlyphs(family_, backLabel_);
}

void InputSource::NameAfter(std::uint32_t gamepad) {
  const PadNaming naming = NamingOf(SDL_GetGamepadTypeForID(gamepad));
  family_ = naming.family;
  backLabel_ = naming.backLabel;
}

void InputSource::PadPressed(std::uint32_t gamepad) {
  if (!IsActiveGamepad(gamepad)) return;
  padInUse_ = familyFixed_ = true;
  NameAfter(gamepad);
}

// An axis's first event only says where it rests, which for a whammy bar is at one end.
bool InputSource::AxisNewlyPushed(std::uint32_t gamepad, int axis, int value) {
  const bool pushed = std::abs(value) > kHalfTravel;
  // The key holds the axis in its low 8 bits and the gamepad above them: gamepad 3, axis 1 gives
  // 0x301.
  const auto latch = axisPushed_.try_emplace(std::uint64_t{gamepad} << 8 | static_cast<unsigned>(axis), pushed).first;
  // True only on the step into the pushed range: 0, 17000, 20000 give false, true, false.
  return !std::exchange(latch->second, pushed) && pushed;
}

}  // namespace launcher
