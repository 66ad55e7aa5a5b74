#pragma once

#include <SDL3/SDL_joystick.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/status.h"

// What the launcher needs of Microsoft GameInput, through which Xbox One guitars and drum kits are read.
namespace launcher {

using GameInputDeviceId = std::array<std::uint8_t, 32>;

struct GameInputDeviceInfo {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  bool hasRawReports = false;
  std::string displayName;
};

class GameInputDevice {
 public:
  virtual ~GameInputDevice() = default;
  // Copies the current raw report and returns its length; 0 when there is none.
  [[nodiscard]] virtual std::size_t ReadRawReport(std::span<std::uint8_t> buffer) = 0;
};

// Version 3 of GameInput's interface. It outlives its devices.
class GameInputApi {
 public:
  virtual ~GameInputApi() = default;
  virtual void EnableBackgroundInput() = 0;
  [[nodiscard]] virtual std::vector<GameInputDeviceInfo> ConnectedDevices() = 0;
  // Null when there is no such device.
  [[nodiscard]] virtual std::unique_ptr<GameInputDevice> FindDevice(const GameInputDeviceId& id) = 0;
};

// GameInput as this machine has it.
class GameInputSystem {
 public:
  struct LibraryMissing {};
  // The library is there, but this build can't call it.
  struct Uncallable {};
  struct NotAnswered {
    std::uint32_t result;  // HRESULT
  };
  using Opened = std::variant<std::unique_ptr<GameInputApi>, LibraryMissing, Uncallable, NotAnswered>;
  // The exit code once the installer has ended; never waits.
  using InstallerWatch = std::function<std::optional<std::uint32_t>()>;

  virtual ~GameInputSystem() = default;

  [[nodiscard]] virtual Opened Open();
  // Runs the Windows Installer.
  [[nodiscard]] virtual platform::Result<InstallerWatch> StartInstaller(const std::string& commandLine);

  // SDL reports the joystick through its GameInput driver.
  [[nodiscard]] virtual bool Drives(SDL_JoystickID joystick) const;
  // The device id of such a joystick, as 64 hex digits.
  [[nodiscard]] virtual std::string DeviceIdText(SDL_JoystickID joystick) const;
};

[[nodiscard]] GameInputSystem& CurrentGameInputSystem();
// Puts another one in the machine's place; null brings that back.
void ReplaceGameInputSystem(GameInputSystem* system);

}  // namespace launcher
