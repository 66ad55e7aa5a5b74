// The application framework: it takes a guest image from the configuration files to its running main thread.
#pragma once

#include <rex/runtime.h>
#include <rex/ui/window.h>
#include <rex/ui/windowed_app.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace rex {

namespace ui {
class QuitPrompt;
}

struct PathConfig : RuntimeRoots {
  std::filesystem::path configFile;
};

// Start-up runs on the UI thread: SetupEnvironment; then the achievement list or RunToolMode, and the end; or else
// SetupPresentation, ConstructRuntime and LaunchModule. One application for each process.
class ReXApp : public ui::WindowedApp, private ui::WindowListener, private ui::WindowInputListener {
 public:
  ~ReXApp() override;

  bool OnInitialize() final;
  void OnDestroy() final;

 protected:
  ReXApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image);

  // Chooses the roots (OnConfigurePaths), loads <name>.toml from beside the program and opens the log file.
  [[nodiscard]] virtual bool SetupEnvironment();
  // The roots come from the command line and the environment alone.
  virtual void OnConfigurePaths(PathConfig& /*paths*/) {}
  // The exit code of a tool that ran instead of the game; nothing to start the game.
  [[nodiscard]] virtual std::optional<int> RunToolMode() { return std::nullopt; }
  virtual void OnConfigureGpu(RuntimeConfig& /*config*/) {}
  virtual void OnCreateDialogs(ui::ImGuiDrawer* /*drawer*/) {}
  virtual void OnDestroyDialogs() {}
  // The executable is loaded and no guest thread runs yet.
  virtual void OnRuntimeReady() {}
  // In pixels.
  virtual void OnOutputSizeChanged(uint32_t /*width*/, uint32_t /*height*/) {}
  // On the watcher thread, once the guest's main thread has ended.
  virtual void OnGuestThreadExit() {}

  [[nodiscard]] const PathConfig& paths() const { return paths_; }
  // None until they are made.
  [[nodiscard]] ui::Window* window() const;
  [[nodiscard]] Runtime* runtime() const;

 private:
  void SetupLogging() const;
  [[nodiscard]] bool SetupPresentation();
  [[nodiscard]] bool ConstructRuntime();
  [[nodiscard]] bool LaunchModule();

  void OnClosing() final;
  void OnResize(uint32_t width, uint32_t height) final { OnOutputSizeChanged(width, height); }
  bool OnKeyDown(std::string_view key) final;
  void OnButtonDown(ui::GamepadButton button) final;

  PPCImageInfo image_;
  PathConfig paths_;
  RuntimeConfig config_;
  std::unique_ptr<ui::QuitPrompt> quitPrompt_;
  std::thread watcher_;
};

}  // namespace rex
