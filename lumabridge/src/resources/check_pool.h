#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumabridge {

// Threads that help one caller through a range of indices (D150).
class CheckPool {
 public:
  using Job = std::function<void(size_t begin, size_t end)>;

  // The threads that a setting asks for; a negative one leaves it to the size of the processor.
  [[nodiscard]] static uint32_t ThreadCount(int32_t setting, uint32_t hardwareThreads);

  explicit CheckPool(uint32_t threads);
  ~CheckPool();

  // Calls `job` for the indices below `count`, `chunk` at a time, here and on the threads. Returns when all are done.
  void Run(size_t count, size_t chunk, const Job& job);

 private:
  struct Work {
    const Job* job = nullptr;
    size_t count = 0;
    size_t chunk = 0;
  };

  void ThreadMain(uint32_t index);
  void TakeChunks(const Work& work);

  std::vector<std::thread> threads_;
  std::atomic<size_t> nextIndex_ = 0;

  std::mutex mutex_;  // Guards everything below.
  std::condition_variable posted_;
  std::condition_variable finished_;
  Work work_;
  uint64_t generation_ = 0;
  uint32_t busyThreads_ = 0;
  bool stop_ = false;
};

}  // namespace lumabridge
