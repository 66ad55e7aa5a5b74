#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "lumabridge/src/draw/draw_statistics.h"

namespace lumabridge::renderer {

using Clock = std::chrono::steady_clock;

[[nodiscard]] inline double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Converts ticks of the processor's time-stamp counter, at the rate seen since its construction.
class TickRate {
 public:
  TickRate();
  [[nodiscard]] double Milliseconds(uint64_t ticks) const;

 private:
  uint64_t startTicks_;
  Clock::time_point startTime_;
};

// An exponential average that starts at its first value.
class SmoothedTime {
 public:
  SmoothedTime() = default;
  explicit SmoothedTime(double ms) : ms_(ms) {}

  void Add(double ms) { ms_ = ms_ > 0 ? ms_ + (ms - ms_) * kWeight : ms; }
  [[nodiscard]] double Ms() const { return ms_; }

 private:
  static constexpr double kWeight = 0.1;

  double ms_ = 0;
};

// An interval between frames this long is a stall, and says nothing of the frame rate.
inline constexpr double kStallMs = 100;

// Every frame interval of the run (D181).
class IntervalHistogram {
 public:
  void Add(double ms);
  // The interval that this fraction of the frames do not exceed, rounded up to a bucket's edge.
  [[nodiscard]] double Percentile(double fraction) const;

  [[nodiscard]] uint64_t Frames() const { return frames_; }
  [[nodiscard]] double SumMs() const { return sumMs_; }
  [[nodiscard]] double LongestMs() const { return longestMs_; }

 private:
  static constexpr double kBucketMs = 0.1;

  uint64_t frames_ = 0;
  double sumMs_ = 0;
  double longestMs_ = 0;
  std::array<uint32_t, 1001> buckets_{};  // The last one takes all that is longer.
};

// The times of the presents since the last report.
struct PresentWindow {
  TimedCount intervals;
  std::vector<float> eachInterval;
  TimedCount gpuWaits;
};

// Shared by the thread that executes commands and the record thread, on which presents may end.
class PresentTimes {
 public:
  void NotePresent(Clock::time_point now);
  void NoteGpuWait(double ms);
  void NoteDroppedFrame() { ++dropped_; }

  [[nodiscard]] double SmoothedIntervalMs() const;
  [[nodiscard]] double GpuWaitMs() const;
  // How many frames the last minute had at the present rate; never less than at 60 Hz.
  [[nodiscard]] uint64_t FramesInAMinute() const;
  [[nodiscard]] IntervalHistogram Run() const;

  [[nodiscard]] PresentWindow TakeWindow();
  [[nodiscard]] uint32_t TakeDroppedFrames() { return dropped_.exchange(0); }

 private:
  mutable std::mutex mutex_;
  PresentWindow window_;
  SmoothedTime smoothedInterval_;
  std::optional<Clock::time_point> lastPresent_;
  IntervalHistogram run_;
  std::atomic<uint32_t> dropped_ = 0;  // By the display queue drain (D172).
};

struct FrameCounts {
  uint32_t clears = 0;
  uint32_t resolves = 0;
  uint32_t resolvesSkipped = 0;
};

// What became of the main 3D view since the last report.
struct ViewCounts {
  uint32_t midSceneCopies = 0;     // Scene copies left as they are (D185),
  uint32_t laterCopies = 0;        // and those after the frame's first (D94).
  uint32_t jitteredAfterView = 0;  // D161.
  uint32_t scaledUp = 0;           // D174.

  struct AmbientOcclusion {
    uint32_t applied = 0;
    uint32_t withLastCamera = 0;
    uint32_t withoutCamera = 0;
    uint32_t keeps = 0;  // D188.
  } ambientOcclusion;

  struct CameraVotes {  // D118.
    uint32_t views = 0;
    uint32_t voted = 0;
    double offers = 0;
    double winnerVotes = 0;
    uint32_t compared = 0;  // With the view hook's camera.
    double differenceSum = 0;
    double differenceMax = 0;
  } cameraVotes;

  struct Pairs {  // Views over two frames (D159).
    uint32_t pauses = 0;
    uint32_t appliedInSecondFrame = 0;
    uint32_t takenUpAtEnd = 0;
    uint32_t appliedWithinOneFrame = 0;
    uint32_t beganWritingDepth = 0;
    uint32_t beganTestingDepth = 0;
    uint32_t drawsBeforeView = 0;
  } pairs;
};

// What the executor counts for the report. But for `presents`, only for the thread that executes commands.
struct Statistics {
  // The executor's time since the last report, without its waits for the GPU.
  [[nodiscard]] double WorkMs() const { return tickRate.Milliseconds(commandTicks) - presents.GpuWaitMs(); }

  uint32_t framesEnded = 0;
  FrameCounts frame;
  ViewCounts view;
  TickRate tickRate;
  uint64_t commandTicks = 0;
  PresentTimes presents;
};

}  // namespace lumabridge::renderer
