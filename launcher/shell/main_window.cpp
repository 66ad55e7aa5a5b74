/*
 * Creates, measures and remembers the launcher's window. The constructor lets PlaceWindow derive
 * size and position from the work area and the saved size, and creates the window hidden until
 * ShowOnce. Saved sizes don't depend on the display's scaling: PlaceWindow multiplies by the DPI
 * scale and SaveState divides by it. If creation fails the handle is null, and the caller must
 * check it before using the other methods.
 */
#include "launcher/shell/main_window.h"

#include <SDL3/SDL_video.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "launcher/shell/arguments.h"
#include "launcher/shell/log.h"
#include "launcher/shell/product.h"

namespace launcher {
namespace {

constexpr ImVec2 kDefaultSize{1280, 760};
constexpr ImVec2 kMinimumSize{1000, 600};
constexpr float kShareOfWorkArea = 0.92f;

constexpr ImVec2 kScaleOneSize{1200, 760};
constexpr float kScaleSteps = 40;
constexpr float kLeastScale = 0.5f, kMostScale = 4;

// A handheld, or a big-picture session on a television.
bool SessionForcesFullscreen() { return EnvironmentFlag("SteamDeck") || EnvironmentFlag("SteamGamepadUI"); }

ImVec2 ToVector(int width, int height) { return {static_cast<float>(width), static_cast<float>(height)}; }

}  // namespace

WindowPlacement PlaceWindow(const platform::WorkArea& work, Size saved) {
  const ImVec2 base = saved.width > 0 && saved.height > 0 ? ToVector(saved.width, saved.height) : kDefaultSize;
  const ImVec2 wanted = base * work.dpiScale;
  const ImVec2 least = kMinimumSize * work.dpiScale;
  const ImVec2 room = ToVector(work.width, work.height);
  // One factor shrinks both sides and never enlarges them. The default size on a 1280x720 work
  // area at scale 1 gives min(1, 0.92, 0.87), so the window becomes 1115x662.
  const float fit = std::min({1.0f, kShareOfWorkArea * room.x / wanted.x, kShareOfWorkArea * room.y / wanted.y});

  WindowPlacement placement;
  // The minimum is capped at the work area, so raising the size to it below can't make the window
  // larger than the screen has room for.
  placement.minimum = {std::min(static_cast<int>(least.x), work.width),
                       std::min(static_cast<int>(least.y), work.height)};
  placement.size = {std::max(static_cast<int>(wanted.x * fit), placement.minimum.width),
                    std::max(static_cast<int>(wanted.y * fit), placement.minimum.height)};
  placement.x = work.x + (work.width - placement.size.width) / 2;
  placement.y = work.y + (work.height - placement.size.height) / 2;
  // Compares with the uncapped minimum: 1280x800 at scale 1.5 falls short of 1500x900 and goes
  // fullscreen.
  placement.fullscreen = room.x < least.x || room.y < least.y;
  return placement;
}

float UiScaleFor(ImVec2 pixels) {
  const float exact = std::min(pixels.x / kScaleOneSize.x, pixels.y / kScaleOneSize.y);
  // 1920x1080 gives min(1.6, 1.421); times 40 and rounded that is 57 steps, so the scale is 1.425.
  return std::clamp(std::round(exact * kScaleSteps) / kScaleSteps, kLeastScale, kMostScale);
}

MainWindow::MainWindow(const LauncherSettings& settings) {
  const platform::WorkArea work = platform::ForegroundWorkArea();
  const WindowPlacement place = PlaceWindow(work, {settings.launcher_ui_width, settings.launcher_ui_height});
  dpiScale_ = work.dpiScale;
  fullscreen_ = settings.launcher_ui_fullscreen || SessionForcesFullscreen() || place.fullscreen;

  window_ = SDL_CreateWindow(kLauncherName, place.size.width, place.size.height,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
  if (!window_) return;
  SDL_SetWindowPosition(window_, place.x, place.y);
  SDL_SetWindowMinimumSize(window_, place.minimum.width, place.minimum.height);
  if (settings.launcher_ui_maximized) SDL_MaximizeWindow(window_);
  if (fullscreen_) SDL_SetWindowFullscreen(window_, true);
  LogLine("window %dx%d on a %dx%d work area at %.0f %%%s%s", place.size.width, place.size.height, work.width,
          work.height, 100 * dpiScale_, fullscreen_ ? ", fullscreen" : "",
          settings.launcher_ui_maximized ? ", maximized" : "");
}

MainWindow::~MainWindow() {
  if (window_) SDL_DestroyWindow(window_);
}

ImVec2 MainWindow::PixelSize() const {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return ToVector(width, height);
}

bool MainWindow::Minimized() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED; }

const char* MainWindow::DescribeFocus() const {
  return SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS ? "with the keyboard focus"
                                                              : "without the keyboard focus";
}

void MainWindow::ShowOnce() {
  // Later frames return here, so the window isn't raised over others again.
  if (std::exchange(shown_, true)) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void MainWindow::ToggleFullscreen(LauncherSettings& settings) {
  fullscreen_ = !fullscreen_;
  LogLine("fullscreen %s", fullscreen_ ? "on" : "off");
  SDL_SetWindowFullscreen(window_, fullscreen_);
  // In such a session the switch works but isn't saved, so it doesn't replace the choice made
  // elsewhere.
  if (SessionForcesFullscreen()) return;
  settings.launcher_ui_fullscreen = fullscreen_;
  // A failure shows at the next save that the player cares about.
  (void)settings.Write();
}

void MainWindow::SaveState(LauncherSettings& settings) const {
  const SDL_WindowFlags flags = SDL_GetWindowFlags(window_);
  settings.launcher_ui_maximized = flags & SDL_WINDOW_MAXIMIZED;
  // In these states the current size is not the one to restore, so the saved size stays. The
  // maximized flag has already been updated.
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
  const ImVec2 units = PixelSize() / dpiScale_;
  // Adding a half rounds to the nearest unit: 1900 pixels at scale 1.5 are 1266.67 units, stored
  // as 1267.
  settings.launcher_ui_width = static_cast<int>(units.x + 0.5f);
  settings.launcher_ui_height = static_cast<int>(units.y + 0.5f);
}

}  // namespace launcher
