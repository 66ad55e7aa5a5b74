/*
 * Gives the patches a frame rate to scale by, cached for each thread, and turns frames at that
 * rate into whole 60 Hz steps.
 */
#include "src/patches/display_rate.h"

#include <rex/flags.h>

#include <algorithm>

#include "src/patches/run_state.h"

namespace sl2 {
namespace {

constexpr double kSlowestRate = 24;
constexpr double kFastestRate = 240;
constexpr double kRateWithoutVsync = 1000;
constexpr double kMostStepsInAFrame = 4;

struct CachedRate {
  double rate = 0;
  PatchTime readAt = PatchTime::zero();
};

}  // namespace

double GetDisplayRate() {
  auto& cached = ThreadState<CachedRate>();
  const PatchTime now = Now();
  if (cached.readAt == PatchTime::zero() || now - cached.readAt > std::chrono::seconds(1)) {
    // The nested calls keep the rate within 24 to 240, and a NaN becomes 24, because std::max
    // returns its first argument when the comparison fails.
    const double paced = std::min(std::max(kSlowestRate, REX_FLAG(video_mode_refresh_rate)), kFastestRate);
    cached = {REX_FLAG(vsync) ? paced : kRateWithoutVsync, now};
  }
  return cached.rate;
}

int TakeConsoleSteps(double& accumulator, double rate) {
  accumulator += kConsoleRate / rate;
  const double steps = std::min(std::floor(accumulator), kMostStepsInAFrame);
  // The fraction is carried over: at 144 Hz each call adds 0.4167, so the third reaches 1.25,
  // returns one step and keeps 0.25. The cap drops a larger backlog: at 10 Hz the first call adds
  // 6, returns 4 and keeps 1, not 2.
  accumulator = std::min(accumulator - steps, 1.0);
  return static_cast<int>(steps);
}

}  // namespace sl2
