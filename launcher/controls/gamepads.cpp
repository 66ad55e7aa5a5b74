#include "launcher/controls/gamepads.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_init.h>
#include <fmt/format.h>
#include <imgui_impl_sdl3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <span>

#include "launcher/shell/log.h"

namespace launcher {
namespace {

constexpr std::size_t kGuidDriverByte = 14;
constexpr std::uint8_t kGameInputDriver = 'g';

struct GamepadCloser {
  void operator()(SDL_Gamepad* gamepad) const { SDL_CloseGamepad(gamepad); }
};
using OpenGamepadTable = std::map<SDL_JoystickID, std::unique_ptr<SDL_Gamepad, GamepadCloser>>;

OpenGamepadTable openGamepads;
SDL_JoystickID activeGamepad = 0;

std::vector<SDL_JoystickID> ListIds(SDL_JoystickID* (*list)(int* count)) {
  int count = 0;
  const std::unique_ptr<SDL_JoystickID, decltype(&SDL_free)> ids(list(&count), SDL_free);
  return {ids.get(), ids.get() + (ids ? count : 0)};
}

// An id that is not open leaves the GUI without a gamepad.
void Activate(SDL_JoystickID id) {
  const auto found = openGamepads.find(id);
  SDL_Gamepad* gamepad = found != openGamepads.end() ? found->second.get() : nullptr;
  activeGamepad = gamepad ? id : 0;
  ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, &gamepad, gamepad ? 1 : 0);
}

bool IsPlainPadOnGameInput(SDL_JoystickID id) {
  const SDL_JoystickType type = SDL_GetJoystickTypeForID(id);
  return SDL_GetJoystickGUIDForID(id).data[kGuidDriverByte] == kGameInputDriver && type != SDL_JOYSTICK_TYPE_GUITAR &&
         type != SDL_JOYSTICK_TYPE_DRUM_KIT;
}

// Each device that is reported another way hides at most one GameInput pad of the same make.
std::vector<SDL_JoystickID> FindGameInputTwins(std::span<const SDL_JoystickID> gamepads) {
  const auto make = [](SDL_JoystickID id) {
    return std::pair(SDL_GetJoystickVendorForID(id), SDL_GetJoystickProductForID(id));
  };
  std::map<std::pair<Uint16, Uint16>, int> reportedOtherwise;
  for (const SDL_JoystickID id : gamepads) {
    if (!IsPlainPadOnGameInput(id)) ++reportedOtherwise[make(id)];
  }
  std::vector<SDL_JoystickID> twins;
  for (const SDL_JoystickID id : gamepads) {
    if (IsPlainPadOnGameInput(id) && reportedOtherwise[make(id)]-- > 0) twins.push_back(id);
  }
  return twins;
}

const char* OrUnknown(const char* text) { return text ? text : "?"; }

const char* KindName(SDL_JoystickType type) {
  switch (type) {
    case SDL_JOYSTICK_TYPE_GAMEPAD: return "gamepad";
    case SDL_JOYSTICK_TYPE_GUITAR: return "guitar";
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return "drum kit";
    default: return "other";
  }
}

std::string DescribeJoystick(SDL_JoystickID id) {
  const char* padType =
      SDL_IsGamepad(id) ? OrUnknown(SDL_GetGamepadStringForType(SDL_GetGamepadTypeForID(id))) : "no gamepad mapping";
  return fmt::format("{} ({}, {}, {:04X}:{:04X}, {}{})", OrUnknown(SDL_GetJoystickNameForID(id)), padType,
                     KindName(SDL_GetJoystickTypeForID(id)), SDL_GetJoystickVendorForID(id),
                     SDL_GetJoystickProductForID(id), JoystickGuidText(id),
                     IsGameInputTwin(id) ? ", GameInput's twin: left out" : "");
}

}  // namespace

void OpenGamepads() {
  const std::vector<SDL_JoystickID> connected = ListGamepadsWithoutTwins();
  // What stays behind in it has gone away, and is closed once the GUI no longer refers to it.
  OpenGamepadTable previous;
  previous.swap(openGamepads);
  for (const SDL_JoystickID id : connected) {
    if (previous.contains(id)) {
      openGamepads.insert(previous.extract(id));
    } else if (SDL_Gamepad* gamepad = SDL_OpenGamepad(id)) {
      openGamepads.emplace(id, gamepad);
    } else {
      LogLine("a controller did not open: %s", SDL_GetError());
    }
  }
  if (!openGamepads.contains(activeGamepad)) Activate(connected.empty() ? 0 : connected.front());
}

void CloseGamepads() {
  Activate(0);
  openGamepads.clear();
}

void StopControllers() {
  CloseGamepads();
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

void RestartControllers() {
  SDL_InitSubSystem(SDL_INIT_GAMEPAD);
  OpenGamepads();
}

bool IsActiveGamepad(SDL_JoystickID id) { return id == activeGamepad; }

void SetActiveGamepad(SDL_JoystickID id) {
  if (id != activeGamepad && openGamepads.contains(id)) Activate(id);
}

bool IsGameInputTwin(SDL_JoystickID id) {
  return std::ranges::count(FindGameInputTwins(ListIds(SDL_GetGamepads)), id) != 0;
}

std::vector<SDL_JoystickID> ListGamepadsWithoutTwins() {
  std::vector<SDL_JoystickID> gamepads = ListIds(SDL_GetGamepads);
  for (const SDL_JoystickID twin : FindGameInputTwins(gamepads)) std::erase(gamepads, twin);
  return gamepads;
}

std::string JoystickGuidText(SDL_JoystickID id) {
  char text[33];
  SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), text, sizeof text);
  return text;
}

std::string DescribeControllers() {
  std::string text;
  int number = 0;
  for (const SDL_JoystickID id : ListIds(SDL_GetJoysticks)) {
    text += fmt::format("{}{}. {}", text.empty() ? "" : ", ", ++number, DescribeJoystick(id));
  }
  return text.empty() ? "none" : text;
}

void LogControllers(const char* occasion) { LogLine("controllers %s: %s", occasion, DescribeControllers().c_str()); }

}  // namespace launcher
