#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

union SDL_Event;

namespace launcher {

// Lets the frame loop sleep while nothing happens, and says in the log why it did not.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // While idle, one frame is drawn in this time.
  static constexpr std::chrono::milliseconds kIdleInterval{250};

  // Counts the event. True when it is activity, and not the noise of a resting stick or a sensor.
  bool Observe(const SDL_Event& event);
  void EndOfEvents(bool activity) { quietFrames_ = activity ? 0 : quietFrames_ + !Settled(); }
  [[nodiscard]] bool Settled() const { return quietFrames_ > kQuietFramesBeforeIdle; }
  [[nodiscard]] bool IdleFrameDue(Clock::time_point now) const { return now - lastFrame_ >= kIdleInterval; }

  // True at the end of a period of counting, which Report then closes.
  [[nodiscard]] bool FrameDrawn(Clock::time_point now);
  void Report(const std::string& busyReasons, bool controllerHeld);

 private:
  static constexpr int kQuietFramesBeforeIdle = 30;

  bool CrossedDeadZone(std::uint64_t axis, int value);

  int quietFrames_ = 0;
  Clock::time_point lastFrame_;
  std::map<std::uint64_t, bool> outsideDeadZone_;

  Clock::time_point countStart_ = Clock::now();
  unsigned frameCount_ = 0;
  std::map<std::uint32_t, unsigned> eventCounts_;
};

}  // namespace launcher
