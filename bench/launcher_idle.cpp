// How much a launcher draws when nobody uses it. Run it through scripts/with-display; it fails above the limits.

#include <SDL3/SDL.h>

#include <cstdio>

#include "launcher/shell/launcher.h"
#include "tests/support/launcher/launcher_driver.h"

namespace {

using namespace std::chrono_literals;

double FramesPerSecond(launcher::Launcher& loop, std::chrono::seconds time, const std::function<void()>& eachStep) {
  const int firstFrame = ImGui::GetFrameCount();
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < time && loop.Step()) eachStep();
  return (ImGui::GetFrameCount() - firstFrame) /
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Measure(
    const char* what, double limit, launcher::Launcher& loop, const std::function<void()>& eachStep = [] {}) {
  FramesPerSecond(loop, 3s, eachStep);  // to settle
  const double rate = FramesPerSecond(loop, 5s, eachStep);
  std::printf("%-24s %5.1f frames a second (at most %g)\n", what, rate, limit);
  return rate <= limit;
}

}  // namespace

int main() {
  test::LauncherDriver driver;
  driver.Start();
  bool met = Measure("idle", 5, driver.Loop());

  test::VirtualPad& pad = driver.Plug();
  Sint16 noise = 5000;
  met &= Measure("with a trembling stick", 5, driver.Loop(), [&] {
    pad.SetAxis(SDL_GAMEPAD_AXIS_RIGHTX, noise ^= 0x400);
    SDL_Delay(4);
  });

  SDL_MinimizeWindow(driver.app().window);
  met &= Measure("minimised", 0, driver.Loop());
  return met ? 0 : 1;
}
