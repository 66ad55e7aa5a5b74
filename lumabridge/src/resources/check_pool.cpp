/*
 * Splits a range of indices into chunks that the caller and a fixed set of threads claim from one
 * atomic counter. Run publishes the work under a new generation number, takes chunks itself, then
 * withdraws the work and waits for the threads that had picked it up. There is one work slot and
 * one counter, so calls to Run must not overlap.
 */
#include "lumabridge/src/resources/check_pool.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/thread.h"

namespace lumabridge {

uint32_t CheckPool::ThreadCount(int32_t setting, uint32_t hardwareThreads) {
  constexpr uint32_t kMostThreads = 8;
  constexpr uint32_t kMostAutomaticThreads = 3;
  if (setting >= 0) return std::min(static_cast<uint32_t>(setting), kMostThreads);
  // A quarter of the processor, of which the caller is one thread.
  return std::min(std::max(hardwareThreads / 4, 1u) - 1, kMostAutomaticThreads);
}

CheckPool::CheckPool(uint32_t threads) {
  for (uint32_t index = 0; index < threads; ++index) threads_.emplace_back(&CheckPool::ThreadMain, this, index);
}

CheckPool::~CheckPool() {
  {
    const std::scoped_lock lock(mutex_);
    stop_ = true;
  }
  posted_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void CheckPool::Run(size_t count, size_t chunk, const Job& job) {
  if (threads_.empty()) return job(0, count);

  const Work work{&job, count, chunk};
  {
    const std::scoped_lock lock(mutex_);
    work_ = work;
    nextIndex_ = 0;
    ++generation_;
  }
  posted_.notify_all();
  TakeChunks(work);

  std::unique_lock lock(mutex_);
  // A thread that wakes late now finds no job and sleeps on. `job` points at the caller's object,
  // which may be gone after Run returns.
  work_ = {};
  finished_.wait(lock, [this] { return busyThreads_ == 0; });
}

void CheckPool::ThreadMain(uint32_t index) {
  platform::SetThreadName(fmt::format("Lumabridge memory checks {}", index));
  uint64_t lastGeneration = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    posted_.wait(lock, [&] { return stop_ || (work_.job && generation_ != lastGeneration); });
    if (stop_) return;
    lastGeneration = generation_;
    const Work work = work_;
    ++busyThreads_;
    lock.unlock();
    TakeChunks(work);
    lock.lock();
    if (--busyThreads_ == 0) finished_.notify_one();
  }
}

void CheckPool::TakeChunks(const Work& work) {
  // With count 50 and chunk 8, the claim at 48 is cut to 50, and the next one, at 56, ends the
  // loop.
  for (size_t begin; (begin = nextIndex_.fetch_add(work.chunk)) < work.count;) {
    (*work.job)(begin, std::min(work.count, begin + work.chunk));
  }
}

}  // namespace lumabridge
