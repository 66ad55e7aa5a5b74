/*
 * Judges how long Present calls took, from the durations and times that the caller passes in: one
 * method says when a remake is due, the other logs slow calls, about a line a second at most.
 */
#include "launcher/ui/present_watch.h"

#include <algorithm>

#include "launcher/shell/log.h"
#include "platform/desktop/drawing_device.h"

namespace launcher::d3d {
namespace {

using namespace std::chrono_literals;

constexpr auto kStuck = 500ms;
constexpr auto kRemakeInterval = 5s;
constexpr auto kSlow = 100ms;
constexpr auto kLineInterval = 1s;

}  // namespace

bool PresentWatch::NeedsRemake(Milliseconds took, Clock::time_point now) {
  // A yes also starts the interval, so two of them are more than five seconds apart.
  if (took < kStuck || (lastRemake_ && now - *lastRemake_ <= kRemakeInterval)) return false;
  lastRemake_ = now;
  return true;
}

void PresentWatch::LogIfSlow(Milliseconds took, Clock::time_point now) {
  if (took <= kSlow) return;
  ++slowCount_;
  longest_ = std::max(longest_, took);
  // Calls held back here stay in the count and the longest time for the next line.
  if (lastLine_ && now - *lastLine_ <= kLineInterval) return;

  LogLine("%s: Present took %.0f ms (%u over 100 ms since the last line, the longest %.0f ms)",
          platform::DrawingDevice::kApiName, took.count(), slowCount_, longest_.count());
  lastLine_ = now;
  slowCount_ = 0;
  longest_ = {};
}

}  // namespace launcher::d3d
