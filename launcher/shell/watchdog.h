#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace launcher {

// The frame loop has come round.
void Heartbeat();
// While it is set, the frame loop is expected to block. Returns the previous value.
bool SetModal(bool modal);

// Turns what the watchdog sees into log lines and dumps, each kind of dump once.
class WatchdogJudge {
 public:
  using Clock = std::chrono::steady_clock;

  struct Observation {
    Clock::time_point now;
    bool modal = false;
    std::optional<Clock::time_point> heartbeat;
    std::optional<Clock::time_point> closingSince;
    bool windowHung = false;
  };

  void Judge(const Observation& seen);

 private:
  void JudgeClosing(const Observation& seen);
  void JudgeStall(const Observation& seen);
  void JudgeHang(const Observation& seen);

  std::optional<Clock::time_point> stalledAt_;  // the last heartbeat before the stall
  std::optional<Clock::time_point> hungSince_;
  bool closingDumped_ = false;
  bool stallDumped_ = false;
  bool hangDumped_ = false;
};

// A thread that looks at the frame loop twice a second.
class Watchdog {
 public:
  ~Watchdog() { Stop(); }

  // Takes the window's platform::HangProbe. Does nothing while it runs.
  void Start(void* hangProbe);
  // From now on only the time that closing takes is watched.
  void MarkClosing();
  void Stop();

 private:
  void Run(void* hangProbe);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::optional<WatchdogJudge::Clock::time_point> closingSince_;
  std::thread thread_;
};

}  // namespace launcher
