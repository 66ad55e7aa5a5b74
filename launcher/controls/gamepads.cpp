/*
 * Keeps a table of open SDL gamepads in step with what SDL lists, and hands ImGui one of them or
 * none. OpenGamepads does the main work: it maps the PS3 guitars, lists the gamepads without
 * twins, carries over or opens each, then settles the active one and the tilt readers. The table
 * and the active id are the shared state, and Activate ties them to the GUI. StopControllers and
 * RestartControllers wrap this in SDL's gamepad subsystem, and the installer's end runs them in
 * that order around a new probe.
 */
#include "launcher/controls/gamepads.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_init.h>
#include <fmt/format.h>
#include <imgui_impl_sdl3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "launcher/controls/game_input.h"
#include "launcher/controls/game_input_system.h"
#include "launcher/controls/sdl_ids.h"
#include "launcher/settings/device_list.h"
#include "launcher/shell/log.h"

namespace launcher {
namespace {

constexpr UsbId kPs3Guitar{0x12BA, 0x0100};
// The part of an SDL mapping after the GUID, used when SDL has no mapping for the guitar; without
// one SDL would not list it as a gamepad.
constexpr char kPs3GuitarMapping[] =
    "PS3 Fretline guitar,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,"
    "leftstick:b10,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,rightx:a2,righty:a3,start:b9,x:b3,y:b0,";

struct GamepadCloser {
  void operator()(SDL_Gamepad* gamepad) const { SDL_CloseGamepad(gamepad); }
};
using OpenGamepad = std::unique_ptr<SDL_Gamepad, GamepadCloser>;
using OpenGamepadTable = std::map<SDL_JoystickID, OpenGamepad>;

OpenGamepadTable openGamepads;
// Between calls this is 0 or a key of openGamepads; SDL gives no joystick the id 0.
SDL_JoystickID activeGamepad = 0;

// An id that is not open leaves the GUI without a gamepad.
void Activate(SDL_JoystickID id) {
  const auto found = openGamepads.find(id);
  SDL_Gamepad* gamepad = found != openGamepads.end() ? found->second.get() : nullptr;
  activeGamepad = gamepad ? id : 0;
  // Manual mode leaves opening and closing to openGamepads, so ImGui must be given another
  // gamepad, or none, before an entry is erased.
  ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, &gamepad, gamepad ? 1 : 0);
}

bool IsPlainPadOnGameInput(SDL_JoystickID id) {
  const SDL_JoystickType type = SDL_GetJoystickTypeForID(id);
  return CurrentGameInputSystem().Drives(id) && type != SDL_JOYSTICK_TYPE_GUITAR && type != SDL_JOYSTICK_TYPE_DRUM_KIT;
}

// Each device that is reported another way hides at most one GameInput pad of the same make.
std::vector<SDL_JoystickID> FindGameInputTwins(std::span<const SDL_JoystickID> gamepads) {
  // A count for each make: with two pads of a make reported otherwise and three on GameInput, the
  // first two on GameInput are twins and the third is kept, the count being used up.
  std::map<UsbId, int> reportedOtherwise;
  for (const SDL_JoystickID id : gamepads) {
    if (!IsPlainPadOnGameInput(id)) ++reportedOtherwise[UsbId::Of(id)];
  }
  std::vector<SDL_JoystickID> twins;
  for (const SDL_JoystickID id : gamepads) {
    if (IsPlainPadOnGameInput(id) && reportedOtherwise[UsbId::Of(id)]-- > 0) twins.push_back(id);
  }
  return twins;
}

// SDL's mapping has this guitar's yellow and blue frets the wrong way round. Nothing when they are right.
std::optional<std::string> CorrectedPs3GuitarMapping(SDL_JoystickID id) {
  const SdlOwned<char> current(SDL_GetGamepadMappingForID(id));
  if (!current) return JoystickGuidText(id) + ',' + kPs3GuitarMapping;

  constexpr std::string_view kWrongX = ",x:b2,", kWrongY = ",y:b3,";
  std::string mapping = current.get();
  const std::size_t x = mapping.find(kWrongX), y = mapping.find(kWrongY);
  if (x == std::string::npos || y == std::string::npos) return std::nullopt;
  // Both replacements have the length of what they replace, 6 characters, so y still points at its
  // place after x is changed. A corrected mapping no longer matches, so the next pass leaves it
  // alone.
  return mapping.replace(x, kWrongX.size(), ",x:b3,").replace(y, kWrongY.size(), ",y:b2,");
}

void MapPs3Guitars() {
  for (const SDL_JoystickID id : ListIds(SDL_GetJoysticks)) {
    const std::optional<std::string> mapping = IsPs3Guitar(id) ? CorrectedPs3GuitarMapping(id) : std::nullopt;
    if (!mapping) continue;
    if (SDL_SetGamepadMapping(id, mapping->c_str())) {
      LogLine("a PS3 Fretline guitar: yellow and blue put right");
    } else {
      LogLine("a PS3 Fretline guitar's mapping failed: %s", SDL_GetError());
    }
  }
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
  return fmt::format("{} ({}, {}, {}, {}{})", OrUnknown(SDL_GetJoystickNameForID(id)), padType,
                     KindName(SDL_GetJoystickTypeForID(id)), UsbId::Of(id).Text(), JoystickGuidText(id),
                     IsGameInputTwin(id) ? ", GameInput's twin: left out" : "");
}

}  // namespace

UsbId UsbId::Of(SDL_JoystickID id) { return {SDL_GetJoystickVendorForID(id), SDL_GetJoystickProductForID(id)}; }

std::string UsbId::Text() const { return fmt::format("{:04X}:{:04X}", vendor, product); }

void OpenGamepads() {
  MapPs3Guitars();
  std::vector<SDL_JoystickID> connected = ListGamepadsWithoutTwins();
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
  // An active gamepad that is still open stays active; otherwise ImGui is switched over here,
  // before previous goes out of scope and closes the old ones.
  if (!openGamepads.contains(activeGamepad)) Activate(connected.empty() ? 0 : connected.front());
  // Tilt readers are for open gamepads, so those that failed to open are dropped.
  std::erase_if(connected, [](SDL_JoystickID id) { return !openGamepads.contains(id); });
  OpenTiltReaders(connected);
}

void CloseGamepads() {
  CloseTiltReaders();
  Activate(0);
  openGamepads.clear();
}

void StopControllers() {
  CloseGamepads();
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

void RestartControllers() {
  // Must come before SDL_InitSubSystem, or the hint would miss this start.
  UpdateGameInputRawHint();
  SDL_InitSubSystem(SDL_INIT_GAMEPAD);
  OpenGamepads();
}

// What the installer reported does not matter: the new probe tells whether GameInput is there.
void FollowGameInputInstaller() {
  // The poll has a value once, so one installer run leads to one restart.
  if (!PollGameInputInstaller().has_value()) return;
  StopControllers();
  ReprobeGameInput();
  RestartControllers();
  LogControllers("after GameInput's installer");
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

bool IsPs3Guitar(SDL_JoystickID id) { return UsbId::Of(id) == kPs3Guitar; }

std::string JoystickGuidText(SDL_JoystickID id) {
  // 32 hex digits and the terminating null.
  char text[33];
  SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), text, sizeof text);
  return text;
}

std::string MakeControllerKey(SDL_JoystickID id) {
  // SDL counts how often a gamepad is opened, so closing this one leaves the table's open. It must
  // outlive serial, which is SDL's memory and is copied into the result first.
  const OpenGamepad gamepad(SDL_OpenGamepad(id));
  const char* serial = gamepad ? SDL_GetGamepadSerial(gamepad.get()) : nullptr;
  return serial && IsUsableAsKey(serial) ? serial : JoystickGuidText(id);
}

// The lists trim their keys, so a serial with blanks at an end would never find its entries again.
bool IsUsableAsKey(std::string_view serial) {
  // Taken as unsigned, the bytes of a non-ASCII letter pass: in UTF-8, é begins with 0xC3, which a
  // signed char would make negative and so less than a blank.
  const auto isControl = [](unsigned char c) { return c < ' ' || c == 0x7F; };
  return !serial.empty() && serial == TrimWhiteSpace(serial) && serial.find_first_of("\"\\,;=") == serial.npos &&
         std::ranges::none_of(serial, isControl);
}

std::string DescribeControllers() {
  std::string text;
  int number = 0;
  // Joysticks, not gamepads, so that the log also shows a device that has no mapping.
  for (const SDL_JoystickID id : ListIds(SDL_GetJoysticks)) {
    text += fmt::format("{}{}. {}", text.empty() ? "" : ", ", ++number, DescribeJoystick(id));
  }
  return text.empty() ? "none" : text;
}

void LogControllers(const char* occasion) { LogLine("controllers %s: %s", occasion, DescribeControllers().c_str()); }

}  // namespace launcher
