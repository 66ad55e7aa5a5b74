#pragma once

#include <SDL3/SDL_joystick.h>

#include <string>
#include <vector>

// The launcher's open controllers, one of which drives the GUI. UI thread only.
namespace launcher {

// Brings the open gamepads in line with the connected ones; safe to call at any time.
void OpenGamepads();
void CloseGamepads();

// Lets go of every controller, so that the game gets the devices, and takes them back.
void StopControllers();
void RestartControllers();

[[nodiscard]] bool IsActiveGamepad(SDL_JoystickID id);
// Does nothing for a gamepad that is not open.
void SetActiveGamepad(SDL_JoystickID id);

// A twin is GameInput's second view of a device that another driver already reports.
[[nodiscard]] bool IsGameInputTwin(SDL_JoystickID id);
[[nodiscard]] std::vector<SDL_JoystickID> ListGamepadsWithoutTwins();

[[nodiscard]] std::string JoystickGuidText(SDL_JoystickID id);
// One line for the log.
[[nodiscard]] std::string DescribeControllers();
void LogControllers(const char* occasion);

}  // namespace launcher
