#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace launcher {

// One moment on the two clocks that play time needs: the calendar's, and one that stands still during sleep.
struct Moment {
  int64_t unixTime = 0;
  std::chrono::nanoseconds awake{};

  [[nodiscard]] static Moment Now();
};

// Counts one run of the game into a profile's play time, a minute at a time so that a power cut loses little.
class PlaySession {
 public:
  PlaySession(std::filesystem::path profileFolder, Moment start);

  // Writes the time not yet recorded, once it has reached a minute. What a failed write leaves goes into the next.
  void Flush(Moment now);
  // Writes the rest. A run of a few seconds counts neither as time nor as a session.
  void End(Moment now);

 private:
  [[nodiscard]] std::chrono::seconds Unrecorded(Moment now) const;
  void Record(Moment now);

  std::filesystem::path folder_;
  std::chrono::nanoseconds mark_;  // the awake time up to which the run is recorded
  bool recorded_ = false;
};

}  // namespace launcher
