/*
 * Measures the milliseconds that have passed since construction, on a steady clock that changes to
 * the system time cannot disturb.
 */
#pragma once

#include <chrono>

namespace lumabridge {

class Stopwatch {
 public:
  [[nodiscard]] double Milliseconds() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
  }

 private:
  using Clock = std::chrono::steady_clock;

  Clock::time_point start_ = Clock::now();
};

}  // namespace lumabridge
