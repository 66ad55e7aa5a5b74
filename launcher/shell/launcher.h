#pragma once

#include <memory>
#include <optional>
#include <string>

#include "launcher/shell/frame_pacer.h"
#include "launcher/shell/game_runner.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/page.h"
#include "launcher/shell/watchdog.h"

namespace launcher {

class App;

// The program: returns its exit code.
int LauncherMain();

// The launcher's life from its window's creation on: Start, Step until it gives false, Close.
class Launcher {
 public:
  explicit Launcher(std::string commandLine);
  ~Launcher();

  // A failure has been shown to the player, and only destruction may follow it.
  [[nodiscard]] bool Start(LauncherSettings settings);
  // One iteration of the frame loop, which may sleep and need not draw.
  [[nodiscard]] bool Step();
  // After an update this lasts as long as the new launcher runs, and returns its exit code.
  [[nodiscard]] int Close();

  [[nodiscard]] App& GetApp() const { return *app_; }

 private:
  void StartImGui();
  // Returns whether any event was activity.
  bool PollEvents();
  void HandleEvent(const SDL_Event& event);
  [[nodiscard]] bool ClosingRequested() const;
  void PrepareFrame(ImVec2 size);
  void DrawFrame();
  void ReleaseGraphics();
  void ReleaseWindow();

  std::string commandLine_;
  bool sdlStarted_ = false;
  bool imGuiStarted_ = false;
  std::optional<MainWindow> window_;
  Watchdog watchdog_;
  std::unique_ptr<App> app_;
  std::optional<GameRunner> game_;
  FramePacer pacer_;
  std::optional<Page> loggedPage_;
};

}  // namespace launcher
