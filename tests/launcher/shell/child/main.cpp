// Plays the other processes of the shell's tests. Its first argument chooses the role; any other makes it the game.

#include <SDL3/SDL.h>

#include <algorithm>
#include <thread>

#include "base/whole_file.h"
#include "launcher/shell/app.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/launcher.h"
#include "launcher/shell/log.h"
#include "platform/command_line.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace {

using namespace std::chrono_literals;

// Leaves its command line in "started" and grows "alive" until "exit" holds an exit code, all in its working folder.
int PlayTheGame(bool withWindow) {
  platform::PrepareDesktopProcess();
  if (withWindow && SDL_Init(SDL_INIT_VIDEO)) SDL_CreateWindow("Game", 320, 200, 0);
  auto alive = platform::File::Open("alive", platform::File::Mode::Create);
  if (!alive || !base::WriteWholeFile("started", platform::CommandLine())) return EXIT_FAILURE;
  const auto deadline = std::chrono::steady_clock::now() + 200s;
  while (std::chrono::steady_clock::now() < deadline && alive->Write(".")) {
    if (const auto code = base::ReadWholeText("exit")) return std::stoi(*code);
    if (withWindow) SDL_PumpEvents();
    std::this_thread::sleep_for(10ms);
  }
  return EXIT_FAILURE;
}

int RunLauncherAndPlay() {
  platform::PrepareDesktopProcess();
  launcher::LauncherSettings settings(platform::ExecutableFolder());
  settings.launcher_ui_fullscreen = false;
  launcher::Launcher loop("");
  if (!loop.Start(settings)) return EXIT_FAILURE;
  loop.GetApp().request = launcher::Request::Play;
  while (loop.Step()) {
  }
  return loop.Close();
}

// The box stays open for longer than a stall takes to be reported.
class SlowReader final : public launcher::Desktop {
  void ShowErrorBox(const std::string&) override { std::this_thread::sleep_for(4s); }
  bool Open(const std::string&) override { return false; }
  void ChoosePath(SDL_Window*, std::optional<launcher::FileFilter>, PathCallback) override {}
};

int ShowABoxThenStall() {
  SlowReader desktop;
  launcher::ReplaceDesktop(&desktop);
  launcher::Watchdog watchdog;
  watchdog.Start(nullptr);
  launcher::Heartbeat();
  launcher::ShowError("slow");
  launcher::LogLine("box closed");
  while (!platform::Exists(launcher::LogFolder() / launcher::DumpName("stall"))) std::this_thread::sleep_for(20ms);
  return 0;
}

[[gnu::no_sanitize("undefined", "address")]] int Crash() {
  volatile int* volatile nowhere = nullptr;
  return *nowhere;
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = platform::Arguments();
  const std::string role = arguments.empty() ? "" : arguments.front();
  // The launcher's hidden run for the list of achievements is not the game that a test waits for.
  if (platform::CommandLine().find("--achievements_cache_only") != std::string::npos) return EXIT_FAILURE;
  if (role == "launcher") return RunLauncherAndPlay();
  if (role != "crash" && role != "stall") return PlayTheGame(std::ranges::count(arguments, "--window") > 0);
  launcher::StartLog(platform::ExecutableFolder());
  return role == "crash" ? Crash() : ShowABoxThenStall();
}
