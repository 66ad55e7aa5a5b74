/*
 * Worker threads share two queues under one mutex, which is released while a task runs.
 */
#include "standin/engine/core/thread_pool.h"

#include "platform/thread.h"

namespace Diligent::vulkan {

ThreadPool::ThreadPool(uint32_t threads) {
  for (uint32_t i = 0; i < threads; ++i) threads_.emplace_back(&ThreadPool::Work, this);
}

ThreadPool::~ThreadPool() {
  {
    const std::scoped_lock lock(mutex_);
    // Set under the mutex, so that a worker about to sleep cannot miss the wake-up.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::Enqueue(Priority priority, std::function<void()> task) {
  {
    const std::scoped_lock lock(mutex_);
    (priority == Priority::Urgent ? urgent_ : background_).push_back(std::move(task));
  }
  wake_.notify_one();
}

void ThreadPool::WaitForAllTasks() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !HasTask() && running_ == 0; });
}

void ThreadPool::Work() {
  platform::SetThreadName("Pipeline compiler");
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || HasTask(); });
    if (stop_) return;
    auto& tasks = urgent_.empty() ? background_ : urgent_;
    std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    // Counted before unlocking, or WaitForAllTasks could see empty queues while this task is still
    // to run.
    ++running_;
    lock.unlock();
    // The moved-out function dies with this statement, so its captures are released outside the
    // lock and before the task counts as finished.
    std::exchange(task, nullptr)();
    lock.lock();
    if (--running_ == 0) idle_.notify_all();
  }
}

}  // namespace Diligent::vulkan
