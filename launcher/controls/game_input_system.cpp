#include "launcher/controls/game_input_system.h"

#include <SDL3/SDL_gamepad.h>

#include "platform/dynamic_library.h"
#include "platform/process.h"

namespace launcher {
namespace {

constexpr std::uint32_t kProcedureNotFound = 0x8007007F;
// An installer whose exit code can't be read did not succeed.
constexpr std::uint32_t kUnreadableExit = 1;

constexpr std::size_t kGuidDriverByte = 14;
constexpr std::uint8_t kGameInputDriver = 'g';

GameInputSystem* replacement = nullptr;

}  // namespace

// The library's interfaces are not declared in this project, and a call through a wrong layout is a crash. So the
// library is only looked for, and is never called.
GameInputSystem::Opened GameInputSystem::Open() {
  const auto library = platform::DynamicLibrary::Open("gameinput.dll");
  if (!library) return LibraryMissing{};
  if (!library->Find<void (*)()>("GameInputCreate")) return NotAnswered{kProcedureNotFound};
  return Uncallable{};
}

platform::Result<GameInputSystem::InstallerWatch> GameInputSystem::StartInstaller(const std::string& commandLine) {
  auto started = platform::Process::StartThroughShell("msiexec.exe", commandLine);
  if (!started) return started.GetStatus();
  const auto process = std::make_shared<platform::Process>(*std::move(started));
  return InstallerWatch([process] { return process->Wait(std::chrono::milliseconds(0), kUnreadableExit); });
}

bool GameInputSystem::Drives(SDL_JoystickID joystick) const {
  return SDL_GetJoystickGUIDForID(joystick).data[kGuidDriverByte] == kGameInputDriver;
}

std::string GameInputSystem::DeviceIdText(SDL_JoystickID joystick) const {
  const char* path = SDL_GetGamepadPathForID(joystick);
  return path ? path : "";
}

GameInputSystem& CurrentGameInputSystem() {
  static GameInputSystem machine;
  return replacement ? *replacement : machine;
}

void ReplaceGameInputSystem(GameInputSystem* system) { replacement = system; }

}  // namespace launcher
