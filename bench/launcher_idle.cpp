// How much a launcher draws when nobody uses it. Run it through scripts/with-display; it fails above the limits.

#include <SDL3/SDL.h>

#include "bench/report.h"
#include "launcher/shell/launcher.h"
#include "tests/support/launcher/launcher_driver.h"

namespace {

using namespace std::chrono_literals;

// Steps one launcher through three situations in turn: left alone, with a virtual pad's stick
// wavering, and minimised. ImGui's frame counter gives the rate, so loop steps that draw nothing
// do not raise it.
constexpr const char* kCounted = "frames over 5 s, once settled";

// Stops early if a step returns false. Dividing by the time really elapsed keeps the rate right
// when the last step overruns: 10 frames in 5 s give 2.
double FramesPerSecond(launcher::Launcher& loop, std::chrono::seconds time, const std::function<void()>& eachStep) {
  const int firstFrame = ImGui::GetFrameCount();
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < time && loop.Step()) eachStep();
  return (ImGui::GetFrameCount() - firstFrame) /
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double SettledRate(
    launcher::Launcher& loop, const std::function<void()>& eachStep = [] {}) {
  // This rate is dropped, as these 3 s only let the launcher settle.
  FramesPerSecond(loop, 3s, eachStep);
  return FramesPerSecond(loop, 5s, eachStep);
}

}  // namespace

int main() {
  test::LauncherDriver driver;
  driver.Start();
  bench::Report report;
  report.AtMost("Idle launcher, frames a second", kCounted, SettledRate(driver.Loop()), 5);

  test::VirtualPad& pad = driver.Plug();
  Sint16 noise = 5000;
  const auto tremble = [&] {
    // Flips one bit, so the axis alternates between 6024 and 5000 and every call brings a change.
    pad.SetAxis(SDL_GAMEPAD_AXIS_RIGHTX, noise ^= 0x400);
    SDL_Delay(4);
  };
  report.AtMost("Launcher with a trembling stick, frames a second", kCounted, SettledRate(driver.Loop(), tremble), 5);

  SDL_MinimizeWindow(driver.app().window);
  report.AtMost("Minimised launcher, frames a second", kCounted, SettledRate(driver.Loop()), 0);
  return report.ExitCode();
}
