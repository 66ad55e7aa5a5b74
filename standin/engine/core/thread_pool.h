#pragma once

#include <Diligent/render_device.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Diligent::vulkan {

// The threads that compile pipelines. Tasks that have not begun at its end are dropped.
class ThreadPool final : public IThreadPool {
 public:
  enum class Priority { Urgent, Background };

  explicit ThreadPool(uint32_t threads);
  ~ThreadPool();

  void Enqueue(Priority priority, std::function<void()> task);
  void WaitForAllTasks() override;

 private:
  bool HasTask() const { return !urgent_.empty() || !background_.empty(); }
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> urgent_;
  std::deque<std::function<void()>> background_;
  int running_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace Diligent::vulkan
