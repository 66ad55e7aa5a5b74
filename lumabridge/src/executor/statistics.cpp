/*
 * Measures time for the report: processor ticks are turned into milliseconds, and frame intervals
 * are gathered into a window and a histogram of the run. NotePresent feeds both, together with the
 * smoothed interval, and TakeWindow empties the window alone. One mutex guards these, since
 * presents may end on another thread.
 */
#include "lumabridge/src/executor/statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/processor.h"

namespace lumabridge::renderer {

TickRate::TickRate() : startTicks_(platform::TimeStampCounter()), startTime_(Clock::now()) {}

// The rate is the average since construction, not a fixed frequency. If 3,000,000,000 ticks passed
// in 1000 ms, 6,000,000 ticks are 2 ms.
double TickRate::Milliseconds(uint64_t ticks) const {
  const uint64_t elapsedTicks = platform::TimeStampCounter() - startTicks_;
  if (elapsedTicks == 0) return 0;
  const double msPerTick = renderer::Milliseconds(Clock::now() - startTime_) / static_cast<double>(elapsedTicks);
  return static_cast<double>(ticks) * msPerTick;
}

void IntervalHistogram::Add(double ms) {
  ++frames_;
  sumMs_ += ms;
  longestMs_ = std::max(longestMs_, ms);
  // 16.67 ms falls in bucket 166. Clamping before the cast keeps the index inside the array for
  // very long intervals.
  ++buckets_[static_cast<size_t>(std::clamp(ms / kBucketMs, 0.0, static_cast<double>(buckets_.size() - 1)))];
}

// Walks up the buckets until the rank is reached: the median of 1000 frames is the bucket holding
// the 500th. The edge is capped at the longest interval, and with no frames the result is 0.
double IntervalHistogram::Percentile(double fraction) const {
  const auto rank = std::max<uint64_t>(static_cast<uint64_t>(std::ceil(static_cast<double>(frames_) * fraction)), 1);
  uint64_t seen = 0;
  for (size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
    seen += buckets_[bucket];
    if (seen >= rank) return std::min(static_cast<double>(bucket + 1) * kBucketMs, longestMs_);
  }
  return longestMs_;
}

void PresentTimes::NotePresent(Clock::time_point now) {
  const std::scoped_lock lock(mutex_);
  // The first present has nothing to be measured from and only sets the starting point.
  if (lastPresent_) {
    const double ms = Milliseconds(now - *lastPresent_);
    window_.intervals.Add(ms);
    window_.eachInterval.push_back(static_cast<float>(ms));
    run_.Add(ms);
    if (ms < kStallMs) smoothedInterval_.Add(ms);
  }
  lastPresent_ = now;
}

void PresentTimes::NoteGpuWait(double ms) {
  const std::scoped_lock lock(mutex_);
  window_.gpuWaits.Add(ms);
}

double PresentTimes::SmoothedIntervalMs() const {
  const std::scoped_lock lock(mutex_);
  return smoothedInterval_.Ms();
}

double PresentTimes::GpuWaitMs() const {
  const std::scoped_lock lock(mutex_);
  return window_.gpuWaits.ms;
}

uint64_t PresentTimes::FramesInAMinute() const {
  constexpr double kMinuteMs = 60'000;
  constexpr uint64_t kMinuteAt60Hz = 3600;
  const std::scoped_lock lock(mutex_);
  if (window_.intervals.ms <= 0) return kMinuteAt60Hz;
  // 3000 intervals in 25,000 ms give 7200 frames; at 30 Hz the 1800 are raised to 3600.
  return std::max(static_cast<uint64_t>(window_.intervals.count * kMinuteMs / window_.intervals.ms), kMinuteAt60Hz);
}

IntervalHistogram PresentTimes::Run() const {
  const std::scoped_lock lock(mutex_);
  return run_;
}

PresentWindow PresentTimes::TakeWindow() {
  const std::scoped_lock lock(mutex_);
  return std::exchange(window_, {});
}

}  // namespace lumabridge::renderer
