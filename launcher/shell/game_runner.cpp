/*
 * Runs the game as a child process and takes the screen and the controllers back afterwards. Play
 * saves the settings, stops the controllers and starts the program; Watch then polls it, hides the
 * launcher once the game shows a window, and hands over to ComeBack when the process has ended.
 * ComeBack also sets the time and the flags that NoteFirstInput and PadsReleased work from. Watch
 * dereferences game_, which Play fills and ComeBack empties, so it may be called only between a
 * successful start and State::Ended.
 */
#include "launcher/shell/game_runner.h"

#include <SDL3/SDL.h>

#include <utility>

#include "launcher/controls/gamepads.h"
#include "launcher/shell/app.h"
#include "launcher/shell/arguments.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/log.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/product.h"
#include "launcher/ui/focus.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

// Play time is recorded between two waits.
constexpr auto kHiddenWait = 60s;
constexpr auto kHeldKeysPatience = 3s;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DropPendingEvents() { SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST); }

// Any other failure to look at the program is left to its start, which then names the real reason.
bool IsMissing(const std::filesystem::path& program) { return platform::Examine(program).GetStatus().NotFound(); }

// Null for other events, mouse motion and stick axes among them, which NoteFirstInput passes over.
const char* DescribeInput(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN: return "a key";
    case SDL_EVENT_MOUSE_BUTTON_DOWN: return "a mouse button";
    case SDL_EVENT_MOUSE_WHEEL: return "the mouse wheel";
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: return "a controller button";
    default: return nullptr;
  }
}

// Relies on ImGui numbering the pad's buttons without a gap from Start to R3; the stick directions
// come after R3 and are not listed.
std::string HeldPadKeys() {
  std::string names;
  for (int key = ImGuiKey_GamepadStart; key <= ImGuiKey_GamepadR3; ++key) {
    if (ImGui::IsKeyDown(static_cast<ImGuiKey>(key))) {
      names.append(names.empty() ? "" : ", ").append(ImGui::GetKeyName(static_cast<ImGuiKey>(key)));
    }
  }
  return names;
}

}  // namespace

// The program's own folder becomes its working folder, so relative paths in it do not depend on
// where the launcher was started.
std::optional<platform::Process> StartProcess(const std::filesystem::path& program, const std::string& arguments) {
  platform::YieldForeground();
  auto process = platform::Process::Start({.program = program,
                                           .commandLine = arguments,
                                           .workingFolder = program.parent_path(),
                                           .lifetime = platform::Lifetime::Tied});
  if (process) return *std::move(process);
  ShowError("CreateProcess: " + std::to_string(process.GetStatus().Code()));
  return std::nullopt;
}

void GameRunner::Play(const std::string& commandLine) {
  window_.SaveState(app_.settings);
  if (!app_.settings.Write()) ShowError(Format(Text::CouldNotSaveOptions, kOptionsFileName));
  // Both ways out of here start them again: the failed start below, and ComeBack after a game.
  StopControllers();

  const std::filesystem::path program = app_.launcherFolder / kGameProgram;
  const bool missing = IsMissing(program);
  if (missing) ShowError(Format(Text::NotFoundNextTo, kGameProgram, kLauncherName));
  const std::string arguments = ForwardedArguments(commandLine, {kOwnSwitchPrefix});
  LogLine("Play: starting %s%s", platform::ToUtf8(program).c_str(), arguments.c_str());

  // A missing program has already had its message, and trying to start it would show a second.
  // game_ is still empty then, which leads to the failure branch.
  if (!missing) game_ = StartProcess(program, arguments);
  if (game_) {
    LogLine("the game runs (process %u)", game_->Id());
    startTime_ = Clock::now();
    app_.GameStarted();
  } else {
    LogLine("the game did not start");
    RestartControllers();
    // Called without a GameStarted before it, to clear the request and return to the Play page; 0
    // stands in for an exit code.
    app_.GameEnded(0);
  }
}

GameRunner::State GameRunner::Watch() {
  app_.FlushPlaySession();
  // A wait of zero only polls, so the launcher goes on drawing until the game's window appears.
  if (const auto exitCode = game_->Wait(0ms)) {
    ComeBack(*exitCode);
    return State::Ended;
  }
  if (!hidden_) {
    if (!platform::ShowsMainWindow(game_->Id())) return State::Starting;
    LogLine("the game's window is on screen: the launcher hides");
    SDL_HideWindow(window_.Get());
    hidden_ = true;
  }
  platform::WaitForEndOrMessage(*game_, kHiddenWait);
  // Pumping moves the waiting window messages into SDL's queue, which is then emptied, so input
  // does not pile up behind the game.
  SDL_PumpEvents();
  DropPendingEvents();
  return State::Hidden;
}

void GameRunner::ComeBack(std::uint32_t exitCode) {
  LogLine("the game exited (code 0x%08X) after %.1f s", exitCode, SecondsSince(startTime_));
  game_.reset();

  RestartControllers();
  // Comes after the controllers' restart, to drop the events that this causes too. Releases may be
  // among what is dropped, so ImGui's keys and mouse are cleared as well, or one could seem held
  // for good.
  DropPendingEvents();
  ImGui::GetIO().ClearInputKeys();
  ImGui::GetIO().ClearInputMouse();
  app_.GameEnded(static_cast<int>(exitCode));

  // A game that ended before showing a window never hid the launcher. Otherwise the window is
  // shown without activation, which is left to BringToFront below, and the hint is reset so that
  // it affects no later showing.
  if (std::exchange(hidden_, false)) {
    SDL_SetHint(SDL_HINT_WINDOW_ACTIVATE_WHEN_SHOWN, "0");
    SDL_ShowWindow(window_.Get());
    SDL_ResetHint(SDL_HINT_WINDOW_ACTIVATE_WHEN_SHOWN);
  }
  platform::BringToFront(window_.Get());
  // A resize that was among the dropped events is made up for here as well.
  d3d::RemakeSwapChain("back from the game");
  LogLine("back: %s, %s", platform::IsForeground(window_.Get()) ? "in front" : "NOT in front (another window has it)",
          window_.DescribeFocus());
  LogControllers("after the game");

  returnTime_ = Clock::now();
  awaitingFirstInput_ = true;
  padsReleased_ = false;
  heldKeysLogged_ = false;
}

void GameRunner::NoteFirstInput(const SDL_Event& event) {
  const char* input = DescribeInput(event);
  // awaitingFirstInput_ is set only after returnTime_, so the time has a value below.
  if (!input || !awaitingFirstInput_ || app_.gameRunning) return;
  awaitingFirstInput_ = false;
  LogLine("first input after the game, %.1f s after it: %s, the window %s", SecondsSince(*returnTime_), input,
          window_.DescribeFocus());
}

bool GameRunner::PadsReleased() {
  // Once all buttons have been seen up, this stays true until the next ComeBack, and later presses
  // navigate as usual. The exchange stands last in the condition so that the flag is used up only
  // when the line is really logged.
  padsReleased_ = padsReleased_ || !ui::AnyPadButtonDown();
  if (!padsReleased_ && returnTime_ && Clock::now() - *returnTime_ > kHeldKeysPatience &&
      !std::exchange(heldKeysLogged_, true)) {
    LogLine("the controller does not navigate yet: %s held", HeldPadKeys().c_str());
  }
  return padsReleased_;
}

}  // namespace launcher
