/*
 * Finds out whether GameInput can be used, runs its installer on request and reads the tilt of
 * certain guitars from their raw reports. ProbeGameInput has to come first, since it records where
 * the installer package is looked for; ReprobeGameInput is for a later try, after an installation.
 * OpenTiltReaders then keeps a device open for each matching guitar, and ReadGameInputTilt asks it
 * for the latest value. All of this shares one state object without a lock, so the calls must not
 * overlap.
 */
#include "launcher/controls/game_input.h"

#include <SDL3/SDL_hints.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "launcher/controls/game_input_system.h"
#include "launcher/controls/gamepads.h"
#include "launcher/shell/log.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

// Vendor and product ids, matched as pairs. Each pair here is also in the longer list below, which
// decides on SDL's raw reports.
constexpr UsbId kTiltGuitars[] = {
    {0x0E6F, 0x0170}, {0x0E6F, 0x0248}, {0x0738, 0x4161}, {0x3651, 0x4161}, {0x3958, 0x4161}};
constexpr UsbId kRawReportInstruments[] = {{0x0738, 0x4161}, {0x0738, 0x4164}, {0x0738, 0x4262}, {0x0E6F, 0x0170},
                                           {0x0E6F, 0x0171}, {0x0E6F, 0x0248}, {0x1430, 0x0170}, {0x3651, 0x4161},
                                           {0x3958, 0x4161}, {0x3958, 0xD300}};

constexpr std::size_t kReportCapacity = 40, kShortestReport = 10, kTiltByte = 2;

constexpr char kInstallerPackage[] = "GameInputRedist.msi";
constexpr std::uint32_t kRestartRequired = 3010, kOtherVersionInstalled = 1638;

using TiltReaderTable = std::map<SDL_JoystickID, std::unique_ptr<GameInputDevice>>;

struct State {
  std::filesystem::path installerPackage;
  std::unique_ptr<GameInputApi> api;
  TiltReaderTable tiltReaders;
  // Set only while an installation runs; GameInputState goes by that.
  GameInputSystem::InstallerWatch installer;
  bool uncallable = false;
  bool stillMissing = false;
  // Empty until the first announcement, which sets it apart from an announced count of 0.
  std::optional<std::size_t> announcedInstruments;
} state;

// Returns the outcome, for the log.
std::string OpenGameInput() {
  GameInputSystem::Opened opened = CurrentGameInputSystem().Open();
  if (std::holds_alternative<GameInputSystem::LibraryMissing>(opened)) return "gameinput.dll not found";
  // Kept apart from a missing library, because installing would not help here.
  state.uncallable = std::holds_alternative<GameInputSystem::Uncallable>(opened);
  if (state.uncallable) return "this build of the launcher cannot call gameinput.dll";
  if (const auto* refusal = std::get_if<GameInputSystem::NotAnswered>(&opened)) {
    return fmt::format("GameInput's API 3 not answered: 0x{:08X}", refusal->result);
  }
  state.api = std::get<std::unique_ptr<GameInputApi>>(std::move(opened));
  state.api->EnableBackgroundInput();
  return "on";
}

void Probe() {
  CloseGameInput();
  const std::string outcome = OpenGameInput();
  const char* remedy = "";
  if (!state.api && !state.uncallable)
    remedy = GameInputInstallerPresent() ? "; its installer is beside the launcher" : "; no installer here";
  LogLine("GameInput 3: %s (Xbox One guitars and drum kits such as the PDP Riffmaster)%s", outcome.c_str(), remedy);
}

std::vector<std::string> ListGameInputInstruments() {
  std::vector<std::string> instruments;
  if (!state.api) return instruments;
  for (const GameInputDeviceInfo& device : state.api->ConnectedDevices()) {
    const UsbId make{device.vendor, device.product};
    // Both are needed: a known make and raw reports to read.
    if (!device.hasRawReports || std::ranges::count(kRawReportInstruments, make) == 0) continue;
    instruments.push_back(make.Text() + (device.displayName.empty() ? "" : " ") + device.displayName);
  }
  return instruments;
}

std::unique_ptr<GameInputDevice> FindGameInputDevice(std::string_view idText) {
  GameInputDeviceId id;
  // Two digits make a byte, so a text that is too short is refused before it is read; anything
  // past the last byte is ignored.
  if (!state.api || idText.size() < 2 * id.size()) return nullptr;
  const char* digits = idText.data();
  for (std::uint8_t& byte : id) {
    // Both characters must be hexadecimal digits: "1f" gives 31, while "1g" stops after one digit
    // and finds no device.
    if (std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) return nullptr;
    digits += 2;
  }
  return state.api->FindDevice(id);
}

}  // namespace

void ProbeGameInput(const std::filesystem::path& launcherFolder) {
  // Closed before the assignment, which replaces the members in order and would let go of the API
  // ahead of the tilt readers.
  CloseGameInput();
  state = {};
  state.installerPackage = launcherFolder / kInstallerPackage;
  Probe();
}

void ReprobeGameInput() {
  Probe();
  // Set here and not in the first probe, so a failure is reported only after another try.
  state.stillMissing = !state.api && !state.uncallable;
}

void CloseGameInput() {
  // The readers came from the API, so they go first.
  CloseTiltReaders();
  state.api.reset();
  state.uncallable = false;
}

GameInputStatus GameInputState() {
  // A running installation hides the result of the last probe.
  if (state.installer) return GameInputStatus::Installing;
  if (state.api) return GameInputStatus::Available;
  return state.uncallable ? GameInputStatus::Uncallable : GameInputStatus::Missing;
}

bool GameInputStillMissing() { return state.stillMissing; }

void UpdateGameInputRawHint() {
  const std::vector<std::string> instruments = ListGameInputInstruments();
  SDL_SetHint("SDL_JOYSTICK_GAMEINPUT_RAW", instruments.empty() ? "0" : "1");
  // The hint is set in every call, but the log gets a line only when the number of instruments
  // changes, and in the first call even for 0.
  if (std::exchange(state.announcedInstruments, instruments.size()) == instruments.size()) return;
  if (instruments.empty()) {
    LogLine("GameInput's raw reports off: no Xbox One guitar or drum kit connected (Xbox 360 ones stay XInput's)");
  } else {
    LogLine("GameInput's raw reports on: Xbox One instruments connected (%zu: %s)", instruments.size(),
            fmt::to_string(fmt::join(instruments, ", ")).c_str());
  }
}

bool GameInputInstallerPresent() { return platform::IsFile(state.installerPackage, platform::Links::DontFollow); }

bool RunGameInputInstaller() {
  if (state.installer || state.uncallable || !GameInputInstallerPresent()) return false;
  auto started = CurrentGameInputSystem().StartInstaller(
      fmt::format("/i \"{}\" /passive /norestart", platform::ToUtf8(state.installerPackage)));
  if (!started) {
    LogLine("GameInput's installer did not start (%d)", started.GetStatus().Code());
    return false;
  }
  state.installer = *std::move(started);
  LogLine("GameInput's installer started");
  return true;
}

std::optional<bool> PollGameInputInstaller() {
  const std::optional<std::uint32_t> code = state.installer ? state.installer() : std::nullopt;
  // Empty both when no installer runs and when it has not ended yet.
  if (!code) return std::nullopt;
  // Forgotten before the result is returned, so an ending is reported once.
  state.installer = nullptr;
  LogLine("GameInput's installer ended: %u", *code);
  // Needing a restart or finding another version installed counts as success too: 0, 3010 and 1638
  // give true, other codes false.
  return *code == 0 || *code == kRestartRequired || *code == kOtherVersionInstalled;
}

bool IsXboxOneGuitarOnGameInput(SDL_JoystickID id) {
  return SDL_GetJoystickTypeForID(id) == SDL_JOYSTICK_TYPE_GUITAR && CurrentGameInputSystem().Drives(id) &&
         std::ranges::count(kTiltGuitars, UsbId::Of(id)) != 0;
}

void OpenTiltReaders(std::span<const SDL_JoystickID> gamepads) {
  // Readers of guitars that are still connected move over without being reopened; the rest close
  // with the old table. With readers for 3 and 5 and the guitars 5 and 7 now, 5 moves, 7 is opened
  // and 3 is closed.
  TiltReaderTable previous = std::exchange(state.tiltReaders, {});
  for (const SDL_JoystickID id : gamepads) {
    if (!IsXboxOneGuitarOnGameInput(id)) continue;
    if (previous.contains(id)) {
      state.tiltReaders.insert(previous.extract(id));
    } else if (auto device = FindGameInputDevice(CurrentGameInputSystem().DeviceIdText(id))) {
      state.tiltReaders.emplace(id, std::move(device));
      LogLine("an Xbox One guitar: its tilt read through GameInput");
    }
  }
}

void CloseTiltReaders() { state.tiltReaders.clear(); }

std::optional<int> ReadGameInputTilt(SDL_JoystickID id) {
  const auto reader = state.tiltReaders.find(id);
  std::array<std::uint8_t, kReportCapacity> report{};
  // The order matters: without a reader there is nothing to dereference. A report under 10 bytes
  // counts as no reading.
  if (reader == state.tiltReaders.end() || reader->second->ReadRawReport(report) < kShortestReport) return std::nullopt;
  return report[kTiltByte];
}

}  // namespace launcher
