#pragma once

#include <SDL3/SDL_gamepad.h>

#include <string>
#include <vector>

#include "launcher/controls/remap.h"
#include "launcher/settings/device_list.h"

namespace launcher {

class App;

// A connected controller, as the Controls page sees it in one frame.
struct Controller {
  SDL_JoystickID id = 0;
  std::string key;
  std::string name;  // may be empty
  SDL_GamepadType padType = SDL_GAMEPAD_TYPE_UNKNOWN;
  SDL_JoystickType kind = SDL_JOYSTICK_TYPE_UNKNOWN;
  InstrumentPart part = InstrumentPart::Guitar;  // as the options have it

  [[nodiscard]] bool IsGuitar() const { return kind == SDL_JOYSTICK_TYPE_GUITAR; }
  [[nodiscard]] bool IsDrumKit() const { return kind == SDL_JOYSTICK_TYPE_DRUM_KIT; }
  // An instrument's part is not the player's to choose.
  [[nodiscard]] bool IsInstrument() const { return IsGuitar() || IsDrumKit(); }
  [[nodiscard]] bool PlaysDrums() const { return IsDrumKit() || part == InstrumentPart::Drums; }
  [[nodiscard]] bool Sings() const { return !IsInstrument() && part == InstrumentPart::Vocals; }
};

[[nodiscard]] std::vector<Controller> ListControllers(App& app);
[[nodiscard]] ControllerRemap RemapOf(App& app, SDL_JoystickID id);

// "PlayStation 5"; null for a type without a layout of its own.
[[nodiscard]] const char* PadLayoutName(SDL_GamepadType type);
// Its name, or else its layout's.
[[nodiscard]] std::string ControllerLayoutName(const Controller& controller);

[[nodiscard]] const char* PartLabel(InstrumentPart part);
// The line that tells who sings into the microphone.
[[nodiscard]] std::string SingingControllers(App& app);

}  // namespace launcher
