#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "launcher/settings/bindable_controls.h"

namespace launcher {

enum class Calibration { Idle, Sampling, Pushed, Done, Failed };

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
  std::chrono::steady_clock::time_point keyWaitStart;
  std::set<int> swallowedKeys;      // the scancodes that went down during the wait, unseen by ImGui
  std::optional<int> buttonTarget;  // the button that gets the next controller input
  HeldModifiers modifiers;
  Calibration calibration = Calibration::Idle;
  // The button that ended a capture is still down, and must not also act on the page.
  bool waitForPadRelease = false;
  std::string keyNotice;  // about the last key assigned
  std::chrono::steady_clock::time_point noticeUntil;

  [[nodiscard]] bool Assigning() const { return keyTarget || buttonTarget; }
  [[nodiscard]] bool Calibrating() const {
    return calibration == Calibration::Sampling || calibration == Calibration::Pushed;
  }
  [[nodiscard]] bool Waiting() const { return Assigning() || Calibrating(); }

  void WaitForKey(Control control, std::size_t slot) {
    Cancel();
    keyTarget = control;
    keySlot = slot;
    keyWaitStart = std::chrono::steady_clock::now();
  }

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
