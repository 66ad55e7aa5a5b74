/*
 * Takes the application from its flags to a running guest and down again. Start-up sets paths,
 * configuration and logging, then either does a one-off job and asks to quit, or opens the
 * graphics and window, builds the runtime and launches the title. Each stage uses what the one
 * before left in config_ or in Services, which owns the long-lived objects. A watcher thread turns
 * the guest's end into a request to quit, while closing the window ends the process at once.
 */
#include <rex/filesystem.h>
#include <rex/flags.h>
#include <rex/logging.h>
#include <rex/rex_app.h>
#include <rex/system/graphics_system.h>
#include <rex/system/kernel_state.h>
#include <rex/thread.h>
#include <rex/ui/keybinds.h>
#include <rex/ui/presenter.h>

#include <algorithm>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/system.h"
#include "standin/sdk/app/achievements.h"
#include "standin/sdk/ui/quit_prompt.h"

namespace rex {
namespace {

constexpr std::string_view kExecutable = "game:\\default.xex";
constexpr std::string_view kRootFlags[] = {"game_data_root", "user_data_root", "cache_root", "profile_root"};

struct Services {
  std::unique_ptr<system::IGraphicsSystem> graphics;
  std::unique_ptr<ui::Window> window;
  std::unique_ptr<ui::ImGuiDrawer> imguiDrawer;
  std::unique_ptr<Runtime> runtime;
};

// Never destroyed: a renderer's threads and static objects use the window and the guest's memory until the very end.
Services& GetServices() {
  static Services& services = *new Services;
  return services;
}

// An empty flag means the default. For an application named demo, user data goes to demo in the
// documents folder, or beside the executable if there is no such folder, and the settings are in
// demo.toml beside the executable. Game data has no default and stays empty.
PathConfig PathsFromFlags(const std::string& appName) {
  const auto flagOr = [](const std::string& flag, const std::filesystem::path& fallback) {
    return flag.empty() ? fallback : to_path(flag);
  };
  const std::filesystem::path documents = platform::KnownFolderPath(platform::KnownFolder::Documents);
  const std::filesystem::path beside = filesystem::GetExecutableFolder();

  PathConfig paths;
  paths.gameData = to_path(REX_FLAG(game_data_root));
  paths.userData = flagOr(REX_FLAG(user_data_root), (documents.empty() ? beside : documents) / to_path(appName));
  // Follows the user data even where a flag has moved it.
  paths.cache = flagOr(REX_FLAG(cache_root), paths.userData / "cache");
  paths.configFile = beside / to_path(appName + ".toml");
  return paths;
}

ui::WindowOptions WindowFromFlags(const std::string& title) {
  ui::WindowOptions options{.title = title, .monitor = REX_FLAG(monitor)};
  // A size counts only if both sides are positive; one alone leaves the window's default size.
  if (REX_FLAG(window_width) > 0 && REX_FLAG(window_height) > 0) {
    options.width = REX_FLAG(window_width);
    options.height = REX_FLAG(window_height);
  }
  if (REX_FLAG(fullscreen)) {
    options.mode = REX_FLAG(fullscreen_exclusive) ? ui::WindowMode::Exclusive : ui::WindowMode::Borderless;
  }
  return options;
}

bool Succeeded(Status status, std::string_view step) {
  if (Failed(status)) LogError("[runtime] {} failed with status {:08X}", step, status);
  return !Failed(status);
}

// Does nothing while there is no kernel, so that OnDestroy can call it after a start-up that ended
// early.
void TerminateTitle() {
  if (system::KernelState* kernel = system::kernel_state()) kernel->TerminateTitle();
}

}  // namespace

ReXApp::ReXApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image)
    : WindowedApp(context, std::move(name)), image_(image) {}

ReXApp::~ReXApp() = default;

ui::Window* ReXApp::window() const { return GetServices().window.get(); }
Runtime* ReXApp::runtime() const { return GetServices().runtime.get(); }

// True with a quit already requested is how the one-off jobs end: the message loop still has to
// run to return their exit code. False makes the process fail without entering the loop.
bool ReXApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  if (!REX_FLAG(profile_root).empty()) {
    LogInfo("[runtime] Profile \"{}\" in {}", REX_FLAG(profile_name), REX_FLAG(profile_root));
  }

  if (REX_FLAG(achievements_cache_only)) {
    const bool written = WriteAchievementList(paths_.userData / "achievements", image_.titleId);
    app_context().RequestQuit(written ? EXIT_SUCCESS : EXIT_FAILURE);
    return true;
  }
  if (const std::optional<int> exitCode = RunToolMode()) {
    app_context().RequestQuit(*exitCode);
    return true;
  }
  // The order matters: the runtime is set up with the graphics and the ImGui drawer that the first
  // step puts into config_.
  return SetupPresentation() && ConstructRuntime() && LaunchModule();
}

// Also runs after a failed OnInitialize, hence the checks. The title is told to stop before the
// join, which would otherwise wait for a guest that keeps running. The graphics shut down last,
// once the guest's main thread no longer draws. A watcher still joinable when the application is
// destroyed would terminate the process.
void ReXApp::OnDestroy() {
  OnDestroyDialogs();
  quitPrompt_.reset();
  TerminateTitle();
  if (watcher_.joinable()) watcher_.join();
  if (config_.graphics) config_.graphics->Shutdown();
}

bool ReXApp::SetupEnvironment() {
  paths_ = PathsFromFlags(name());
  OnConfigurePaths(paths_);
  // The paths are already taken from these flags. Pinning stops the configuration file from
  // changing a flag afterwards and leaving it at odds with the path in use.
  std::ranges::for_each(kRootFlags, cvar::Pin);
  if (platform::Exists(paths_.configFile)) cvar::LoadConfig(paths_.configFile);
  // After the configuration file, so that its log level and log file count.
  SetupLogging();
  return true;
}

// Neither an unknown level nor a file that can't be created stops the start-up; both are only
// warned of.
void ReXApp::SetupLogging() const {
  if (!SetLogLevel(REX_FLAG(log_level))) LogWarning("[runtime] There is no log level \"{}\"", REX_FLAG(log_level));
  const std::filesystem::path file = REX_FLAG(log_file).empty()
                                         ? filesystem::GetExecutableFolder() / "logs" / to_path(name() + ".log")
                                         : to_path(REX_FLAG(log_file));
  if (!OpenLogFile(file)) LogWarning("[runtime] The log file {} could not be created", path_to_utf8(file));
}

bool ReXApp::SetupPresentation() {
  Services& services = GetServices();
  config_.gpuPlugin = REX_FLAG(gpu_plugin);
  // The application may still change the plugin's name here, before it is loaded.
  OnConfigureGpu(config_);
  services.graphics = system::LoadGpuPlugin(config_.gpuPlugin, REX_FLAG(gpu_backend));
  if (!services.graphics) return false;
  // config_ gets bare pointers; Services keeps the ownership.
  config_.graphics = services.graphics.get();

  services.window = ui::Window::Open(app_context(), WindowFromFlags(name()));
  if (!services.window) return false;
  ui::Presenter* presenter = services.graphics->presenter();
  services.window->SetPresenter(presenter);
  services.window->AddListener(*this);
  services.window->AddInputListener(*this);

  services.imguiDrawer = std::make_unique<ui::ImGuiDrawer>();
  services.imguiDrawer->SetPresenter(presenter);
  services.imguiDrawer->SetImmediateDrawer(&presenter->immediate_drawer());
  config_.imguiDrawer = services.imguiDrawer.get();
  quitPrompt_ = std::make_unique<ui::QuitPrompt>(*services.window, *services.imguiDrawer);
  OnCreateDialogs(config_.imguiDrawer);
  return true;
}

bool ReXApp::ConstructRuntime() {
  GetServices().runtime = std::make_unique<Runtime>(paths_);
  if (!Succeeded(runtime()->Setup(image_, config_), "The set-up")) return false;
  if (!Succeeded(runtime()->LoadXexImage(kExecutable), "Loading the executable")) return false;
  // Here the image is loaded but no guest code has been launched by this class yet.
  OnRuntimeReady();
  return true;
}

bool ReXApp::LaunchModule() {
  std::function<void()> guestMain = runtime()->PrepareModuleLaunch();
  // An empty function means that the launch could not be prepared, and is reported as a lack of
  // memory.
  if (!Succeeded(guestMain ? kStatusSuccess : kStatusNoMemory, "The launch")) return false;
  // The outer thread only waits, so OnGuestThreadExit runs on it and not on the message loop's
  // thread. The inner one may capture by reference because it is joined before guestMain goes
  // away.
  watcher_ = std::thread([this, guestMain = std::move(guestMain)] {
    thread::set_current_thread_name("Title watcher");
    std::thread([&] {
      thread::set_current_thread_name("Guest main");
      guestMain();
    }).join();
    OnGuestThreadExit();
    app_context().RequestQuit();
  });
  return true;
}

// The guest can't be relied on to wind down, so nothing waits for it.
void ReXApp::OnClosing() {
  TerminateTitle();
  LogInfo("[runtime] The window was closed");
  // _Exit runs no destructors and no exit handlers, so whatever the log still buffers must be
  // written now.
  FlushLog();
  std::_Exit(EXIT_SUCCESS);
}

// A key in both lists presses both buttons, and it goes on to the key binds in either case.
bool ReXApp::OnKeyDown(std::string_view key) {
  if (ui::KeyListHas(REX_FLAG(keybind_a), key)) OnButtonDown(ui::GamepadButton::A);
  if (ui::KeyListHas(REX_FLAG(keybind_b), key)) OnButtonDown(ui::GamepadButton::B);
  return ui::DispatchKey(key);
}

// The prompt exists from SetupPresentation until OnDestroy, and buttons may only arrive in
// between.
void ReXApp::OnButtonDown(ui::GamepadButton button) { quitPrompt_->OnButtonDown(button); }

}  // namespace rex
