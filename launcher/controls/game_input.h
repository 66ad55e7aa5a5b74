#pragma once

#include <SDL3/SDL_joystick.h>

#include <filesystem>
#include <optional>
#include <span>

// The launcher's use of GameInput: the Xbox One instruments, their tilt, and the installer. UI thread only.
namespace launcher {

// Uncallable: the library is there, but this build can't call it, and an installation would not change that.
enum class GameInputStatus { Available = 1, Missing = 2, Installing = 3, Uncallable = 4 };

// Once a run, before anything else here. The installer's package is looked for in the folder.
void ProbeGameInput(const std::filesystem::path& launcherFolder);
// After the installer has ended.
void ReprobeGameInput();
void CloseGameInput();

[[nodiscard]] GameInputStatus GameInputState();
// The installer has run, and did not bring it.
[[nodiscard]] bool GameInputStillMissing();

// SDL reads the instruments from raw reports, which would also take the Xbox 360 ones away from XInput; so they are on
// only while one is connected. It takes effect when SDL's gamepad subsystem starts.
void UpdateGameInputRawHint();

[[nodiscard]] bool GameInputInstallerPresent();
// True when it started. Only for a GameInput that is missing.
bool RunGameInputInstaller();
// Once, when the installer has ended: whether it reported success.
[[nodiscard]] std::optional<bool> PollGameInputInstaller();

[[nodiscard]] bool IsXboxOneGuitarOnGameInput(SDL_JoystickID id);
// Keeps a reader for each such guitar among the gamepads, and no other.
void OpenTiltReaders(std::span<const SDL_JoystickID> gamepads);
void CloseTiltReaders();
// 0 to 255; nothing without a reader or a whole report.
[[nodiscard]] std::optional<int> ReadGameInputTilt(SDL_JoystickID id);

}  // namespace launcher
