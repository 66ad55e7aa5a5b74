#pragma once

#include <SDL3/SDL_joystick.h>

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The launcher's open controllers, one of which drives the GUI. UI thread only.
namespace launcher {

struct UsbId {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;

  [[nodiscard]] static UsbId Of(SDL_JoystickID id);
  // "0E6F:0248"
  [[nodiscard]] std::string Text() const;
  friend auto operator<=>(const UsbId&, const UsbId&) = default;
};

// Brings the open gamepads in line with the connected ones; safe to call at any time.
void OpenGamepads();
void CloseGamepads();

// Lets go of every controller, so that the game gets the devices, and takes them back.
void StopControllers();
void RestartControllers();
// Once GameInput's installer has ended, starts the controllers anew with whatever it brought.
void FollowGameInputInstaller();

[[nodiscard]] bool IsActiveGamepad(SDL_JoystickID id);
// Does nothing for a gamepad that is not open.
void SetActiveGamepad(SDL_JoystickID id);

// A twin is GameInput's second view of a device that another driver already reports.
[[nodiscard]] bool IsGameInputTwin(SDL_JoystickID id);
[[nodiscard]] std::vector<SDL_JoystickID> ListGamepadsWithoutTwins();

[[nodiscard]] bool IsPs3Guitar(SDL_JoystickID id);

[[nodiscard]] std::string JoystickGuidText(SDL_JoystickID id);
// The name under which the options know a controller: its serial, or else its GUID.
[[nodiscard]] std::string MakeControllerKey(SDL_JoystickID id);
// A serial is the device's to choose, and must not break the file and the lists that it goes into.
[[nodiscard]] bool IsUsableAsKey(std::string_view serial);

// One line for the log.
[[nodiscard]] std::string DescribeControllers();
void LogControllers(const char* occasion);

}  // namespace launcher
