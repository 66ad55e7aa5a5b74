/*
 * Maps fence values to queue submissions: SignalAfter files a value under a submission, and
 * completed entries are folded into a running maximum, so the fence never goes back.
 */
#include "standin/engine/resources/fence.h"

namespace Diligent::vulkan {

void Fence::Advance(uint64_t completedSubmission) {
  while (const auto value = signals_.Pop(completedSubmission)) value_ = std::max(value_, *value);
}

uint64_t Fence::GetCompletedValue() {
  const uint64_t completed = gpu_->queue.GetCompletedFenceValue();
  const std::scoped_lock lock(mutex_);
  Advance(completed);
  return value_;
}

void Fence::Wait(uint64_t value) {
  Queue& queue = gpu_->queue;
  std::unique_lock lock(mutex_);
  // Ends at a signal whose submission is not yet made, even if the value is not reached.
  while (value_ < value && !signals_.Empty() && signals_.OldestSubmission() <= queue.LastSubmitted()) {
    const uint64_t submission = signals_.OldestSubmission();
    // Unlocked while blocking, so that other threads can signal or read.
    lock.unlock();
    queue.Wait(submission);
    lock.lock();
    Advance(submission);
  }
}

void Fence::SignalAfter(uint64_t submission, uint64_t value) {
  const std::scoped_lock lock(mutex_);
  Advance(gpu_->queue.KnownCompleted());
  signals_.Push(submission, value);
}

}  // namespace Diligent::vulkan
