/*
 * Turns SDL events into a button assignment while the Controls page waits for one, and keeps input
 * from the pages then and during a calibration. WaitForButton records the target, the pad and the
 * triggers at rest; CaptureInput checks events against that and passes a fitting input to
 * AssignButton, which stores it and ends the wait. CaptureInput returns true for an event that it
 * used up.
 */
#include "launcher/controls/input_capture.h"

#include <SDL3/SDL_events.h>

#include "launcher/controls/controller.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

// About 10 % and 90 % of a trigger's travel.
constexpr int kTriggerAtRest = 3277, kTriggerPulled = 29492;

// The input that an event offers to the waiting button.
std::optional<RemapSource> OfferedSource(const InputCapture& capture, const SDL_Event& event) {
  // CaptureInput passes on button presses and axis motion alone, so whatever is no button press is
  // read as motion.
  if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
    if (event.gbutton.which == capture.capturePad) return event.gbutton.button;
  } else if (event.gaxis.which == capture.capturePad && event.gaxis.value >= kTriggerPulled) {
    if (event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER && capture.leftTriggerArmed) return kLeftTriggerSource;
    if (event.gaxis.axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER && capture.rightTriggerArmed) return kRightTriggerSource;
  }
  return std::nullopt;
}

}  // namespace

void InputCapture::WaitForButton(RemapTarget target, SDL_JoystickID pad) {
  Cancel();
  buttonTarget = target;
  capturePad = pad;
  // Null when the pad is not open: then neither trigger is armed.
  SDL_Gamepad* gamepad = SDL_GetGamepadFromID(pad);
  leftTriggerArmed = gamepad && SDL_GetGamepadAxis(gamepad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) < kTriggerAtRest;
  rightTriggerArmed = gamepad && SDL_GetGamepadAxis(gamepad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) < kTriggerAtRest;
}

bool InputCapture::Swallows(const SDL_Event& event, bool captured) {
  if (event.type != SDL_EVENT_KEY_DOWN) return captured;
  // A key held past the end of its capture goes on repeating with captured false; the flag keeps
  // those repeats back until a new press sets it anew.
  if (!event.key.repeat) swallowKeyRepeats = captured;
  return captured || swallowKeyRepeats;
}

bool App::CaptureInput(const SDL_Event& event) {
  const bool calibrating = capture.Calibrating();
  if (!calibrating && !capture.buttonTarget) return false;

  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
      if (!event.key.repeat) capture.swallowedKeys.insert(event.key.scancode);
      if (event.key.scancode == SDL_SCANCODE_ESCAPE) CancelAssignment();
      return true;
    case SDL_EVENT_KEY_UP:
      // ImGui must hear the end of a press that it saw begin, such as the Enter that started this wait.
      return capture.swallowedKeys.erase(event.key.scancode) != 0;
    case SDL_EVENT_MOUSE_BUTTON_DOWN: CancelAssignment(); return true;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      if (calibrating) return false;
      [[fallthrough]];
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      // During a calibration the east button cancels, whichever pad it is on; other buttons are
      // used up without effect.
      if (!calibrating) {
        if (const auto source = OfferedSource(capture, event)) AssignButton(*source);
      } else if (event.gbutton.button == SDL_GAMEPAD_BUTTON_EAST) {
        CancelAssignment();
        capture.waitForPadRelease = true;
      }
      return true;
    case SDL_EVENT_TEXT_INPUT:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: return true;
    default: return false;
  }
}

void App::AssignButton(RemapSource source) {
  // The target is read before CancelAssignment ends the wait.
  const bool changed = RemapOf(*this, capture.capturePad).Assign(*capture.buttonTarget, source);
  CancelAssignment();
  capture.waitForPadRelease = true;
  if (changed) SaveOptions();
}

}  // namespace launcher
