#pragma once

#include <SDL3/SDL_gamepad.h>

#include <string>

namespace test {

struct PadModel {
  std::string name = "Test pad";
  SDL_JoystickType kind = SDL_JOYSTICK_TYPE_GAMEPAD;
  SDL_GamepadType type = SDL_GAMEPAD_TYPE_XBOXONE;
  Uint16 vendor = 0x1234;
  Uint16 product = 0x0001;
};

// A controller that SDL reports like any other, with every gamepad button and axis. SDL must be running.
class VirtualPad {
 public:
  explicit VirtualPad(const PadModel& model = {});
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  [[nodiscard]] SDL_JoystickID Id() const { return id_; }
  // Both show at SDL's next look at its events. A trigger rests at SDL_JOYSTICK_AXIS_MIN.
  void SetButton(SDL_GamepadButton button, bool down);
  void SetAxis(SDL_GamepadAxis axis, Sint16 value);

 private:
  SDL_JoystickID id_;
  SDL_Joystick* joystick_;
};

}  // namespace test
