#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test {

// Polls until the condition holds. The limit is only there to end a test that has failed.
template <typename Condition>
[[nodiscard]] bool WaitUntil(Condition&& condition, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Holds back the threads that wait on it until it is opened, once. Unlike std::atomic's wait or std::latch, it checks
// its state under its own lock: the standard library of the Windows build waits on those with a condition variable
// that it tests outside that lock, and a wake-up that falls in between is lost for good.
class Gate {
 public:
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace test
