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

// Gate and Permits stand in for std::latch and std::counting_semaphore, and for waits on a std::atomic: the standard
// library of the Windows build waits on those with a condition variable whose condition it tests outside the lock, so
// a wake-up that falls in between is lost for good. These test their state under their own lock.

// Holds back the threads that wait on it until it is opened, once.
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

// Each Acquire takes one permit, waiting for it while there is none.
class Permits {
 public:
  void Release(int count = 1) {
    const std::lock_guard lock(mutex_);
    count_ += count;
    released_.notify_all();
  }

  void Acquire() {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return count_ > 0; });
    --count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  int count_ = 0;
};

}  // namespace test
