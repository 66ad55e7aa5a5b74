/*
 * Turns positions that only grow into room in a ring. When the current pages run out, Reserve
 * takes whole pages past the reserved end, waiting for older frames if the ring is full, and
 * FinishFrame files the end of the frame's pages under its last submission.
 */
#include "standin/engine/context/dynamic_heap.h"

#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

constexpr uint64_t kLeastAlignment = 16;

}  // namespace

DynamicHeap::DynamicHeap(Gpu& gpu, uint32_t pageSize)
    : queue_(gpu.queue),
      capacity_(gpu.dynamicHeapSize),
      pageSize_(pageSize),
      alignment_(std::max(kLeastAlignment, gpu.vk.Limits().minUniformBufferOffsetAlignment)) {}

bool DynamicHeap::Reserve(uint64_t size) {
  size = AlignUp(size, pageSize_);
  // Space must be contiguous, so a request that would cross the end starts on the next lap: with
  // capacity 1024, reserved end 768 and size 512, start is 1024.
  const bool wraps = (reservedEnd_ & (capacity_ - 1)) + size > capacity_;
  const uint64_t start = wraps ? AlignUp(reservedEnd_, capacity_) : reservedEnd_;
  while (oldestInUse_ != reservedEnd_ && start + size - oldestInUse_ > capacity_) {
    if (frameEnds_.Empty()) {
      if (!std::exchange(reportedFull_, true)) ReportError("one frame has used up the dynamic heap");
      return false;
    }
    queue_.Wait(frameEnds_.OldestSubmission());
    oldestInUse_ = std::max(oldestInUse_, *frameEnds_.Pop(UINT64_MAX));
  }
  if (oldestInUse_ == reservedEnd_) oldestInUse_ = start;
  next_ = start;
  reservedEnd_ = start + size;
  return true;
}

void DynamicHeap::FinishFrame() {
  next_ = reservedEnd_;
  frameEnds_.Push(queue_.LastSubmitted(), reservedEnd_);
  while (const auto end = frameEnds_.Pop(queue_.KnownCompleted())) oldestInUse_ = std::max(oldestInUse_, *end);
}

}  // namespace Diligent::vulkan
