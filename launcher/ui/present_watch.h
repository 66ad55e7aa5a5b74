#pragma once

#include <chrono>
#include <optional>

namespace launcher::d3d {

// Judges how long presents take: slow ones are logged at most once a second, and a stuck one asks for a new swap chain.
class PresentWatch {
 public:
  using Clock = std::chrono::steady_clock;
  using Milliseconds = std::chrono::duration<double, std::milli>;

  // True at most once in five seconds.
  [[nodiscard]] bool NeedsRemake(Milliseconds took, Clock::time_point now);
  void LogIfSlow(Milliseconds took, Clock::time_point now);

 private:
  std::optional<Clock::time_point> lastRemake_;
  std::optional<Clock::time_point> lastLine_;
  unsigned slowCount_ = 0;
  Milliseconds longest_{};
};

}  // namespace launcher::d3d
