#pragma once

#include <SDL3/SDL_joystick.h>

#include <functional>
#include <map>
#include <string>

#include "launcher/controls/calibration.h"
#include "launcher/controls/choice_popup.h"
#include "launcher/controls/microphone.h"

namespace launcher {

// A card of the Controls page's list.
struct DeviceCard {
  // The numbers below 0 keep the cards' item ids apart from the controllers'.
  enum class Kind { Controller = 0, Keyboard = -1, Microphone = -2, GameInput = -3 };

  Kind kind = Kind::Controller;
  SDL_JoystickID controller = 0;

  [[nodiscard]] int Scope() const { return static_cast<int>(kind) + static_cast<int>(controller); }
  friend bool operator==(const DeviceCard&, const DeviceCard&) = default;
};

// What the Controls page keeps from one frame to the next.
struct ControlsState {
  // Times the waits, the calibrations and the meter.
  std::function<TimePoint()> clock = std::chrono::steady_clock::now;

  // The player's choice, which stays while its controller is unplugged, and the card that was shown for it last.
  DeviceCard selected;
  DeviceCard shown;
  bool focusSectionNext = false;  // a card was chosen without the mouse
  bool focusInPane = false;       // as of the last frame

  std::map<SDL_JoystickID, std::string> controllerKeys;  // SDL never gives an id twice
  ChoicePopup choicePopup;
  CalibrationRun calibration;
  std::map<SDL_JoystickID, AutomaticWhammy> automaticWhammy;
  MicrophoneMeter meter;
  int meterFrame = 0;  // the ImGui frame that last showed it
};

}  // namespace launcher
