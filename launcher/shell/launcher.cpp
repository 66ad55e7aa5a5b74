/*
 * Runs the launcher from process start to exit code. LauncherMain opens the log, settles an
 * interrupted update and then drives a Launcher through Start, repeated calls of Step, and Close.
 * A step starts or watches the game, sleeps while nothing changes, hands SDL events to the app and
 * ImGui, and draws. Events and pages leave their wishes in the app's request, which Step and Close
 * act on. Graphics are torn down before the window and SDL, both in Close and again in the
 * destructor, where flags keep ImGui and SDL from being shut down twice.
 */
#include "launcher/shell/launcher.h"

#define SDL_MAIN_HANDLED
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <utility>

#include "launcher/controls/game_input.h"
#include "launcher/controls/gamepads.h"
#include "launcher/shell/app.h"
#include "launcher/shell/arguments.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/log.h"
#include "launcher/shell/product.h"
#include "launcher/ui/ui.h"
#include "launcher/updates/installer.h"
#include "platform/command_line.h"
#include "platform/path.h"
#include "platform/system.h"

namespace launcher {
namespace {

constexpr int kStartFailed = 1;
constexpr int kMinimizedWaitMs = 100;
constexpr float kBaseFontSize = 16;

// The keys that navigate and repeat, so that frames must keep coming while one is held.
bool AnyGamepadKeyHeld() {
  constexpr std::array kKeys = {
      ImGuiKey_GamepadDpadUp,   ImGuiKey_GamepadDpadDown,   ImGuiKey_GamepadDpadLeft,   ImGuiKey_GamepadDpadRight,
      ImGuiKey_GamepadFaceDown, ImGuiKey_GamepadFaceRight,  ImGuiKey_GamepadFaceLeft,   ImGuiKey_GamepadFaceUp,
      ImGuiKey_GamepadL1,       ImGuiKey_GamepadR1,         ImGuiKey_GamepadStart,      ImGuiKey_GamepadBack,
      ImGuiKey_GamepadLStickUp, ImGuiKey_GamepadLStickDown, ImGuiKey_GamepadLStickLeft, ImGuiKey_GamepadLStickRight,
  };
  return std::ranges::any_of(kKeys, [](ImGuiKey key) { return ImGui::IsKeyDown(key); });
}

void LogWindowEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_WINDOW_MINIMIZED: return LogLine("window minimized");
    case SDL_EVENT_WINDOW_RESTORED: return LogLine("window restored");
    case SDL_EVENT_WINDOW_OCCLUDED: return LogLine("window occluded");
    case SDL_EVENT_WINDOW_FOCUS_GAINED: return LogLine("focus back");
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      return LogLine("focus lost: the foreground is %s", platform::DescribeForeground().c_str());
  }
}

void FollowControllers(const SDL_Event& event) {
  const bool added = event.type == SDL_EVENT_GAMEPAD_ADDED;
  const bool removed = event.type == SDL_EVENT_GAMEPAD_REMOVED;
  if (added || removed || event.type == SDL_EVENT_JOYSTICK_ADDED) OpenGamepads();
  if (!added && !removed) return;
  const char* name = SDL_GetGamepadNameForID(event.gdevice.which);
  // SDL gives a null name when it finds none, and %s must not receive a null pointer.
  LogLine("controller %s: %s%s", added ? "connected" : "disconnected", name ? name : "?",
          added && IsGameInputTwin(event.gdevice.which) ? " (GameInput's twin of another: left out)" : "");
}

// Null when the event does not ask for it.
const char* ReasonToClose(const SDL_Event& event, SDL_Window* window) {
  if (event.type == SDL_EVENT_QUIT) return "Windows asked";
  const bool ours = event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && event.window.windowID == SDL_GetWindowID(window);
  return ours ? "the window was closed" : nullptr;
}

bool IsFullscreenKey(const SDL_Event& event) {
  // Repeats are left out, or holding the key would switch back and forth.
  return event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat &&
         (event.key.key == SDLK_F11 || (event.key.key == SDLK_RETURN && (event.key.mod & SDL_KMOD_ALT)));
}

// An update that was stopped part-way is finished or undone before anything reads the installation. When this program
// is the new launcher of an update that it undid, it has moved itself aside, and its old self takes over: gives that
// one's exit code.
std::optional<int> SettleInterruptedUpdate(const std::filesystem::path& folder, const std::string& commandLine) {
  const InstallRecovery recovery = FinishOrUndoInstall(folder, platform::ExecutablePath());
  switch (recovery.outcome) {
    case InterruptedInstall::None: break;
    case InterruptedInstall::Finished: LogLine("an interrupted update was finished"); break;
    case InterruptedInstall::Undone: LogLine("an interrupted update was undone"); break;
    case InterruptedInstall::Unsettled: LogLine("an interrupted update could not be settled yet"); break;
    case InterruptedInstall::Held: LogLine("another launcher is installing an update: it is left to it"); break;
  }
  // An empty result lets this process carry on as the launcher. After a handover it waits instead,
  // and gives 1 if the old launcher could not be started.
  if (!recovery.oldLauncherBack) return std::nullopt;
  LogLine("the launcher that the update replaced is back and takes over");
  std::optional<platform::Process> oldLauncher = StartProcess(folder / kLauncherProgram, commandLine);
  return oldLauncher ? static_cast<int>(oldLauncher->Wait()) : kStartFailed;
}

}  // namespace

int LauncherMain() {
  platform::PrepareDesktopProcess();
  const std::filesystem::path folder = platform::ExecutableFolder();
  const std::string commandLine = platform::CommandLine();
  StartLog(folder);
  LogLine("%s %s, %s %s, %s", kLauncherName, kLauncherVersion, kGameProgram, kReleaseVersion,
          platform::SystemVersion().c_str());
  LogLine("folder: %s", platform::ToUtf8(folder).c_str());
  if (!commandLine.empty()) LogLine("arguments:%s", commandLine.c_str());
  // This comes after StartLog, so that the outcome is logged, and before LauncherSettings is built
  // from the folder.
  if (const std::optional<int> exitCode = SettleInterruptedUpdate(folder, commandLine)) return *exitCode;

  Launcher launcher(commandLine);
  if (!launcher.Start(LauncherSettings(folder))) return kStartFailed;
  while (launcher.Step()) {
  }
  return launcher.Close();
}

Launcher::Launcher(std::string commandLine) : commandLine_(std::move(commandLine)) {}

// Also cleans up after a Start that failed at any step, so the release functions must cope with
// parts that were never created.
Launcher::~Launcher() {
  watchdog_.Stop();
  ReleaseGraphics();
  ReleaseWindow();
}

bool Launcher::Start(LauncherSettings settings) {
  const auto fail = [this](const std::string& text) {
    // The error box stays open until the player closes it, which the watchdog must not take for a
    // hang.
    watchdog_.Stop();
    ShowError(text);
    return false;
  };
  const Language language = UiLanguage(settings.launcher_language);
  SetActiveLanguage(language);

  // With SDL_MAIN_HANDLED the program keeps its own main, and SDL has to be told so before
  // SDL_Init.
  SDL_SetMainReady();
  ProbeGameInput(settings.options_path.parent_path());
  UpdateGameInputRawHint();
  sdlStarted_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD);
  // The window is only created once SDL runs. MainWindow reports failure through a null handle, so
  // both failures end here with SDL's own error text.
  if (!sdlStarted_ || !window_.emplace(settings).Get()) return fail(SDL_GetError());
  watchdog_.Start(platform::HangProbe(window_->Get()));

  if (!d3d::CreateDevice(window_->Get())) return fail(Format(Text::NeedsDirect3D, kLauncherName));
  StartImGui();
  if (!ui::LoadFonts()) return fail(std::string(kLauncherName) + ": the fonts are missing from the executable.");

  // The settings move into the app here, so nothing below may read the parameter. The window has
  // already taken what it needs.
  app_ = std::make_unique<App>(std::move(settings), language, commandLine_);
  app_->window = window_->Get();
  game_.emplace(*app_, *window_);
  OpenGamepads();
  LogControllers("at the start");
  return true;
}

void Launcher::StartImGui() {
  IMGUI_CHECKVERSION();
  ImGuiContext& context = *ImGui::CreateContext();
  // There is one window, so Ctrl+Tab has nothing to switch between.
  context.ConfigNavWindowingKeyNext = context.ConfigNavWindowingKeyPrev = 0;

  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // What B and Escape do depends on where the focus is, so ImGui must not drop it first.
  io.ConfigNavEscapeClearFocusItem = false;

  ImGuiStyle& style = ImGui::GetStyle();
  style.FontSizeBase = kBaseFontSize;
  style.Colors[ImGuiCol_NavCursor] = {};  // the kit draws its own ring

  d3d::InitImGui();
  ui::ResetFocus();
  ui::ResetAnimations();
  // From here on ReleaseGraphics has a context to destroy, even if Start fails later.
  imGuiStarted_ = true;
}

// Gives false only when closing is requested. The other early returns give true: they skip the
// drawing and let the caller come round again.
bool Launcher::Step() {
  Heartbeat();
  SetModal(app_->gameRunning);
  if (!app_->gameRunning) FollowGameInputInstaller();
  if (app_->request == Request::Play && !app_->gameRunning) game_->Play(commandLine_);

  bool waited = false;
  if (app_->gameRunning) {
    SetModal(true);
    const GameRunner::State state = game_->Watch();
    // A hidden launcher neither polls events nor draws in this step.
    if (state == GameRunner::State::Hidden) return true;
    // The end of the game counts as activity, although no event reported it.
    if (state == GameRunner::State::Ended) pacer_.EndOfEvents(true);
  } else if (pacer_.Settled() && app_->request == Request::None && !app_->IsBusy() && !AnyGamepadKeyHeld()) {
    // Sleeping is allowed only when the pacer has settled, no request or work is pending and no
    // gamepad key is held. The null pointer leaves an arriving event in the queue for PollEvents.
    SDL_WaitEventTimeout(nullptr, FramePacer::kIdleInterval.count());
    waited = true;
  }

  const bool activity = PollEvents();
  pacer_.EndOfEvents(activity);
  if (ClosingRequested()) return false;
  // A Play request that came with these events is taken up at the top of the next step, without a
  // frame in between.
  if (app_->request == Request::Play && !app_->gameRunning) return true;
  // After a timeout, or an event that was no activity, the last picture still holds, so a frame is
  // drawn only when the idle one is due.
  if (waited && !activity && !pacer_.IdleFrameDue(FramePacer::Clock::now())) return true;

  if (window_->Minimized()) {
    // There is nothing to draw, and the wait keeps the loop from spinning. An event ends it early
    // and stays queued.
    SDL_WaitEventTimeout(nullptr, kMinimizedWaitMs);
  } else {
    DrawFrame();
  }
  return true;
}

// The game ends with the launcher, so an update that finishes while it runs has to wait.
bool Launcher::ClosingRequested() const {
  return !app_->gameRunning && (app_->request == Request::Close || app_->request == Request::CloseForUpdate);
}

bool Launcher::PollEvents() {
  bool activity = false;
  // Polling stops as soon as closing is requested, so a later event in the queue can't replace
  // that request.
  for (SDL_Event event; !ClosingRequested() && SDL_PollEvent(&event);) {
    activity |= pacer_.Observe(event);
    HandleEvent(event);
  }
  return activity;
}

void Launcher::HandleEvent(const SDL_Event& event) {
  LogWindowEvent(event);
  FollowControllers(event);
  game_->NoteFirstInput(event);
  if (event.type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED) d3d::Resize(event.window.data1, event.window.data2);
  // While the game runs, events are still logged, followed for controllers and used for resizing,
  // but they can't close the launcher, toggle fullscreen or reach the app and ImGui.
  if (app_->gameRunning) return;

  // The first taker keeps the event: closing, then the fullscreen key, then the app, and ImGui
  // gets what is left. While a capture waits, the fullscreen key goes on to the app like any
  // other.
  if (const char* reason = ReasonToClose(event, window_->Get())) {
    LogLine("closing: %s", reason);
    app_->request = Request::Close;
  } else if (IsFullscreenKey(event) && !app_->capture.Waiting()) {
    window_->ToggleFullscreen(app_->settings);
  } else if (!app_->HandleEvent(event)) {
    ImGui_ImplSDL3_ProcessEvent(&event);
  }
}

void Launcher::PrepareFrame(ImVec2 size) {
  // UiScaleFor rounds to steps of 1/40, so the exact comparison holds through many small resizes,
  // and textures are released only when a step is crossed. This happens before ImGui starts the
  // frame that will draw with them.
  if (const float scale = UiScaleFor(size); scale != ui::Scale()) {
    ui::SetScale(scale);
    ui::ReleaseTextures();
  }
  const bool padNavigates = game_->PadsReleased() && !app_->capture.OwnsInput() && !app_->gameRunning;
  // ImGui reads the flag in NewFrame, so it is settled before each frame.
  ImGuiConfigFlags& flags = ImGui::GetIO().ConfigFlags;
  flags = padNavigates ? flags | ImGuiConfigFlags_NavEnableGamepad : flags & ~ImGuiConfigFlags_NavEnableGamepad;

  // loggedPage_ starts out empty and so differs from any page, which gets the first page logged
  // too.
  if (std::exchange(loggedPage_, app_->page) != app_->page) LogLine("page: %s", App::PageName(app_->page));
}

void Launcher::DrawFrame() {
  const ImVec2 size = window_->PixelSize();
  PrepareFrame(size);

  d3d::NewImGuiFrame();
  ImGui::NewFrame();
  app_->Frame(size);
  ImGui::Render();
  d3d::BeginFrame(color::kBackdrop);
  d3d::RenderImGui();
  d3d::Present();

  if (pacer_.FrameDrawn(FramePacer::Clock::now())) pacer_.Report(app_->BusyReasons(), AnyGamepadKeyHeld());
  // The window is created hidden and appears only after a frame has been presented, so the player
  // doesn't see it empty.
  window_->ShowOnce();
}

int Launcher::Close() {
  // Read now, because app_ is gone by the time the exit code is chosen.
  const bool forUpdate = app_->request == Request::CloseForUpdate;
  LogLine("%s", forUpdate ? "closing for the new version" : "closing");
  watchdog_.MarkClosing();
  // This asks SDL about the window, so it must come before ReleaseWindow, and before Write, which
  // stores the result.
  window_->SaveState(app_->settings);
  LogLine("%s", app_->settings.Write() ? "options saved" : "the options could not be saved");

  std::optional<platform::Process> successor;
  if (forUpdate) {
    // Started while app_ still exists to give the folder. If it fails, closing goes on and the
    // exit code is 0.
    successor = StartProcess(app_->launcherFolder / kLauncherProgram, SuccessorArguments(commandLine_));
    // The time for which the player left the error box open is not time spent closing.
    if (!successor) watchdog_.MarkClosing();
  }

  // Tasks end before the graphics, the window and the app are taken away.
  app_->WaitForTasks();
  ReleaseGraphics();
  LogLine("closing: ImGui and Direct3D done");
  ReleaseWindow();
  LogLine("closed");

  game_.reset();
  app_.reset();
  // Stopped only now, so that it watches the teardown too, but ahead of the wait below, which can
  // last as long as the new launcher runs.
  watchdog_.Stop();
  // Whoever started us, a game store perhaps, sees one program running until the player is done with the new one.
  return successor ? static_cast<int>(successor->Wait()) : 0;
}

void Launcher::ReleaseGraphics() {
  if (std::exchange(imGuiStarted_, false)) {
    // app_ is null here when loading the fonts failed, since ImGui starts before the app is made.
    // Textures are released while the Direct3D device still exists.
    if (app_) app_->ReleaseTextures();
    ui::ReleaseTextures();
    CloseGamepads();
    d3d::ShutdownImGui();
    ImGui::DestroyContext();
  }
  d3d::Shutdown();
}

void Launcher::ReleaseWindow() {
  if (app_) app_->CloseMicrophoneMeter();
  CloseGameInput();
  // The window's destructor calls SDL, so it has to run before SDL_Quit.
  window_.reset();
  if (std::exchange(sdlStarted_, false)) SDL_Quit();
}

}  // namespace launcher
