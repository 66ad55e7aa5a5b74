#pragma once

#include <SDL3/SDL_joystick.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "launcher/controls/remap.h"
#include "launcher/settings/bindable_controls.h"

union SDL_Event;

namespace launcher {

using TimePoint = std::chrono::steady_clock::time_point;

enum class Calibration { Idle, Sampling, Pushed, Done, Failed };

[[nodiscard]] constexpr bool IsRunning(Calibration state) {
  return state == Calibration::Sampling || state == Calibration::Pushed;
}

// The modifier keys held while a key is being assigned.
struct HeldModifiers {
  std::uint8_t heldModifiers = 0;  // one bit a key
  bool modifierAlone = false;      // no other key has gone down since
  int firstModifier = 0;           // SDL scancode
};

// What the Controls page is waiting for. While it waits, input belongs to the capture and not to the pages.
struct InputCapture {
  std::optional<Control> keyTarget;  // the control that gets the next key
  std::size_t keySlot = 0;           // which of its alternatives
  TimePoint keyWaitStart;
  std::set<int> swallowedKeys;  // the scancodes that went down during the wait, unseen by ImGui
  HeldModifiers modifiers;
  bool swallowKeyRepeats = false;  // the last key that went down was captured

  std::optional<RemapTarget> buttonTarget;  // the button that gets the next input of capturePad
  SDL_JoystickID capturePad = 0;
  // Only a trigger that was at rest when the wait began can be captured: a whammy bar or a tilt may hold one down.
  bool leftTriggerArmed = false;
  bool rightTriggerArmed = false;

  Calibration calibration = Calibration::Idle;
  // The button that ended a capture is still down, and must not also act on the page.
  bool waitForPadRelease = false;
  std::string keyNotice;  // about the last key assigned
  TimePoint noticeUntil;

  [[nodiscard]] bool Assigning() const { return keyTarget || buttonTarget; }
  [[nodiscard]] bool Calibrating() const { return IsRunning(calibration); }
  [[nodiscard]] bool Waiting() const { return Assigning() || Calibrating(); }
  // No press is the page's to act on.
  [[nodiscard]] bool OwnsInput() const { return Waiting() || waitForPadRelease; }
  // Whether to keep an event from ImGui: one that was captured, or a repeat of the key that was.
  [[nodiscard]] bool Swallows(const SDL_Event& event, bool captured);

  void WaitForKey(Control control, std::size_t slot, TimePoint now = std::chrono::steady_clock::now()) {
    Cancel();
    keyTarget = control;
    keySlot = slot;
    keyWaitStart = now;
  }
  void WaitForButton(RemapTarget target, SDL_JoystickID pad);

  // A finished or failed calibration keeps its result.
  void Cancel() {
    keyTarget.reset();
    buttonTarget.reset();
    modifiers = {};
    swallowedKeys.clear();
    if (Calibrating()) calibration = Calibration::Idle;
  }
};

}  // namespace launcher
