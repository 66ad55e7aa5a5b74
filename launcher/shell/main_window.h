#pragma once

#include <imgui.h>

#include "launcher/settings/settings.h"
#include "platform/desktop/desktop.h"

struct SDL_Window;

namespace launcher {

struct WindowPlacement {
  int x = 0, y = 0;
  Size size;
  Size minimum;
  bool fullscreen = false;  // the work area is too small for a window
};

// The saved size is in 96-DPI units, and counts only when both sides are positive.
[[nodiscard]] WindowPlacement PlaceWindow(const platform::WorkArea& work, Size saved);
[[nodiscard]] float UiScaleFor(ImVec2 pixels);

// The launcher's SDL window, created hidden so that it first shows with content.
class MainWindow {
 public:
  explicit MainWindow(const LauncherSettings& settings);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Null when SDL could not create it.
  [[nodiscard]] SDL_Window* Get() const { return window_; }
  [[nodiscard]] ImVec2 PixelSize() const;
  [[nodiscard]] bool Minimized() const;
  // "with the keyboard focus" or "without the keyboard focus"
  [[nodiscard]] const char* DescribeFocus() const;

  void ShowOnce();
  // Also stores the new state and writes the options, unless the session forces fullscreen.
  void ToggleFullscreen(LauncherSettings& settings);
  void SaveState(LauncherSettings& settings) const;

 private:
  SDL_Window* window_ = nullptr;
  float dpiScale_ = 1;
  bool fullscreen_ = false;
  bool shown_ = false;
};

}  // namespace launcher
