/*
 * Turns SDL events into a key binding while a control waits for one. CaptureKey hands key and
 * mouse presses to the helpers, which return a finished alternative or an empty string, and
 * AssignCapturedKey stores a finished one, ends the wait and saves. The modifiers held so far live
 * in the capture state between events. The result tells the caller whether the event was consumed.
 */
#include <SDL3/SDL_events.h>

#include "launcher/settings/key_binding.h"
#include "launcher/settings/key_names.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

constexpr std::chrono::seconds kNoticeTime{6};

// A key without a name gives an empty view, which completes nothing, so the wait goes on.
std::string_view KeyName(int scancode) {
  const auto found = KeyNames().find(static_cast<SDL_Scancode>(scancode));
  return found == KeyNames().end() ? std::string_view() : found->second;
}

std::string_view MouseButtonName(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return "LMB";
    case SDL_BUTTON_MIDDLE: return "MMB";
    case SDL_BUTTON_RIGHT: return "RMB";
    default: return {};
  }
}

// These three give the alternative that an event completes, or nothing while the wait goes on.

std::string WithHeldModifiers(const HeldModifiers& held, std::string_view key) {
  // An empty key must not yield a bare prefix such as "Shift+", which CaptureKey would take for a
  // finished alternative.
  return key.empty() ? "" : ModifierPrefix(held.heldModifiers).append(key);
}

std::string OnKeyDown(HeldModifiers& held, SDL_Scancode scancode) {
  const auto modifierKey = ModifierKeyInfo(KeyName(scancode));
  if (!modifierKey) return WithHeldModifiers(held, KeyName(scancode));
  // The bits don't tell left from right, so the first modifier's scancode is kept for the case
  // that it is bound by itself. LShift followed by Q gives "Shift+Q", but LShift pressed and
  // released gives "LShift".
  if (held.heldModifiers == 0) held.firstModifier = scancode;
  held.heldModifiers |= modifierKey->modifier.bit;
  held.modifierAlone = true;
  return {};
}

// A modifier that is released without another key becomes a key of its own.
std::string OnKeyUp(HeldModifiers& held, SDL_Scancode scancode) {
  const auto modifierKey = ModifierKeyInfo(KeyName(scancode));
  if (!modifierKey) return {};
  held.heldModifiers &= ~modifierKey->modifier.bit;
  // Completes when the last held modifier goes up. After LCtrl and then LShift, releasing both
  // gives "LCtrl", the first one pressed.
  return std::string(held.heldModifiers == 0 && held.modifierAlone ? KeyName(held.firstModifier) : "");
}

}  // namespace

bool App::CaptureKey(const SDL_Event& event) {
  if (!capture.keyTarget) return false;

  std::string captured;
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
      // A repeat is consumed but otherwise ignored, so a key held down counts as one press.
      if (event.key.repeat) break;
      capture.swallowedKeys.insert(event.key.scancode);
      captured = OnKeyDown(capture.modifiers, event.key.scancode);
      break;
    case SDL_EVENT_KEY_UP:
      // ImGui must hear the end of a press that it saw begin, such as the Enter that started this wait.
      if (capture.swallowedKeys.erase(event.key.scancode) == 0) return false;
      captured = OnKeyUp(capture.modifiers, event.key.scancode);
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      captured = WithHeldModifiers(capture.modifiers, MouseButtonName(event.button.button));
      break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      // The east button cancels the wait; other gamepad buttons are consumed without effect.
      if (event.gbutton.button != SDL_GAMEPAD_BUTTON_EAST) break;
      CancelAssignment();
      capture.waitForPadRelease = true;
      break;
    // These complete nothing, but are consumed so that they don't act elsewhere during the wait.
    case SDL_EVENT_TEXT_INPUT:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: break;
    default: return false;
  }
  if (!captured.empty()) AssignCapturedKey(captured);
  return true;
}

void App::AssignCapturedKey(std::string_view alternative) {
  // The target and the slot are read before CancelAssignment ends the wait.
  std::string& binding = settings.KeyboardBindings()[*capture.keyTarget];
  binding = WithAlternative(binding, capture.keySlot, alternative);
  CancelAssignment();
  SaveOptions();

  // The notice is worked out after the new binding is stored, because KeyNotice searches the
  // current bindings.
  if (std::string notice = KeyNotice(settings, alternative); !notice.empty()) {
    capture.keyNotice = std::move(notice);
    capture.noticeUntil = std::chrono::steady_clock::now() + kNoticeTime;
  }
}

}  // namespace launcher
