/*
 * Submits command buffers under rising numbers and finds out through fences which of them the GPU
 * has finished. pendingFences_ holds one entry per unfinished submission, oldest first, so its
 * front belongs to number completed_ + 1. Finished fences move to signalledFences_ for reuse, and
 * command buffers return through InFlight in the same way. submitMutex_ guards the VkQueue and
 * recording of setup commands, fenceMutex_ the fence lists. Once the device is lost, submissions
 * are still numbered but count as done.
 */
#include "standin/engine/core/queue.h"

#include <fmt/format.h>

#include <new>

#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {

// The reset flag lets vkBeginCommandBuffer restart a used buffer; without it, Begin could not
// recycle them.
CommandPool::CommandPool(const LogicalDevice& vk)
    : vk_(vk),
      pool_(vk.Make(vk.vkCreateCommandPool,
                    VkCommandPoolCreateInfo{.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                                            .flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
                                            .queueFamilyIndex = vk.Caps().queueFamily},
                    "creating a command pool")) {}

// Frees the pool's command buffers too, so the GPU has to be done with them; Queue's destructor
// waits for that first.
CommandPool::~CommandPool() { vk_.vkDestroyCommandPool(vk_.Handle(), pool_, nullptr); }

// Reuses the oldest buffer if its submission has completed, and allocates a new one otherwise. The
// pool thus grows to the number of buffers in flight and then stays there.
VkCommandBuffer CommandPool::Begin(uint64_t completed) {
  VkCommandBuffer commands = used_.Pop(completed).value_or(nullptr);
  if (!commands) {
    const VkCommandBufferAllocateInfo info{
        .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO, .commandPool = pool_, .commandBufferCount = 1};
    if (!pool_ || !Succeeded(vk_.vkAllocateCommandBuffers(vk_.Handle(), &info, &commands), "making a command buffer")) {
      throw std::bad_alloc();
    }
  }
  const VkCommandBufferBeginInfo begin{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                       .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
  if (!Succeeded(vk_.vkBeginCommandBuffer(commands, &begin), "beginning a command buffer")) throw std::bad_alloc();
  return commands;
}

void CommandPool::End(VkCommandBuffer commands, uint64_t submission) {
  Succeeded(vk_.vkEndCommandBuffer(commands), "ending a command buffer");
  // The number has to be that of the submission about to follow. Pop looks at the oldest entry
  // alone, so numbers must not go down from one call to the next.
  used_.Push(submission, commands);
}

Queue::Queue(const LogicalDevice& vk) : vk_(vk), contextPool_(vk), setupPool_(vk) {
  vk.vkGetDeviceQueue(vk.Handle(), vk.Caps().queueFamily, 0, &queue_);
}

Queue::~Queue() {
  // Fences in use by the GPU must not be destroyed, so the wait comes first.
  WaitIdle();
  for (VkFence fence : pendingFences_) vk_.vkDestroyFence(vk_.Handle(), fence, nullptr);
  for (VkFence fence : signalledFences_) vk_.vkDestroyFence(vk_.Handle(), fence, nullptr);
}

// A lost device finishes nothing any more; its work counts as done, so that nobody waits for ever.
void Queue::NoteLoss(VkResult result) {
  // The exchange lets one thread through, once, so the loss is reported a single time.
  if (result >= VK_SUCCESS || lost_.exchange(true)) return;
  ReportError(
      fmt::format("the GPU has stopped working (VkResult {}): nothing more is drawn", static_cast<int>(result)));
}

uint64_t Queue::GetCompletedFenceValue() {
  const std::scoped_lock lock(fenceMutex_);
  auto fence = pendingFences_.begin();
  for (; fence != pendingFences_.end(); ++fence) {
    const VkResult status = lost_ ? VK_SUCCESS : vk_.vkGetFenceStatus(vk_.Handle(), *fence);
    // Stops at the first unfinished fence, so that completed_ = 7 means that 1 to 7 are all done,
    // even if a later fence has signalled.
    if (status == VK_NOT_READY) break;
    NoteLoss(status);
    signalledFences_.push_back(*fence);
    ++completed_;
  }
  pendingFences_.erase(pendingFences_.begin(), fence);
  return completed_;
}

VkFence Queue::TakeFence() {
  const std::scoped_lock lock(fenceMutex_);
  // A thread in Wait holds a fence without the lock, and that fence may meanwhile have moved to
  // signalledFences_. Resetting it could leave the thread waiting for someone else's work, so new
  // fences are made while there are waiters.
  if (signalledFences_.empty() || waiters_ != 0) {
    return vk_.Make(vk_.vkCreateFence, VkFenceCreateInfo{.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO},
                    "creating a fence");
  }
  VkFence fence = signalledFences_.back();
  signalledFences_.pop_back();
  if (!lost_) NoteLoss(vk_.vkResetFences(vk_.Handle(), 1, &fence));
  return fence;
}

void Queue::RecordSetup(const std::function<void(VkCommandBuffer)>& record) {
  const std::scoped_lock lock(submitMutex_);
  // The first use after a submission opens the buffer; later calls add to it until Submit takes
  // it. The lock is held while `record` runs, so two threads cannot write into it at once.
  if (!setupCommands_) setupCommands_ = setupPool_.Begin(completed_);
  record(setupCommands_);
}

void Queue::Submit(VkCommandBuffer commands, VkSemaphore wait, VkSemaphore signal) {
  const std::scoped_lock lock(submitMutex_);
  VkCommandBuffer buffers[2];
  uint32_t count = 0;
  // Setup commands go first, so that uploads and the like precede the commands that rely on them.
  if (setupCommands_) {
    setupPool_.End(setupCommands_, next_);
    buffers[count++] = std::exchange(setupCommands_, nullptr);
  }
  if (commands) {
    contextPool_.End(commands, next_);
    buffers[count++] = commands;
  }
  // With nothing recorded, no number is used up and neither semaphore is touched.
  if (count == 0) return;

  const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  const VkSubmitInfo info{.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                          .waitSemaphoreCount = wait ? 1u : 0u,
                          .pWaitSemaphores = &wait,
                          .pWaitDstStageMask = &waitStage,
                          .commandBufferCount = count,
                          .pCommandBuffers = buffers,
                          .signalSemaphoreCount = signal ? 1u : 0u,
                          .pSignalSemaphores = &signal};
  VkFence fence = TakeFence();
  if (!fence) NoteLoss(VK_ERROR_OUT_OF_HOST_MEMORY);
  if (!lost_) NoteLoss(vk_.vkQueueSubmit(queue_, 1, &info, fence));

  const std::scoped_lock fenceLock(fenceMutex_);
  // Pushed even if the device is lost or the fence is null, since the list and next_ have to
  // advance together for the numbers to match. fenceMutex_ is taken while submitMutex_ is held, as
  // in WaitIdle; the opposite order could deadlock.
  pendingFences_.push_back(fence);
  ++next_;
}

VkResult Queue::Present(const VkPresentInfoKHR& info) {
  // Vulkan wants one thread at a time on a queue, so presenting shares the lock with submitting.
  const std::scoped_lock lock(submitMutex_);
  return lost_ ? VK_ERROR_DEVICE_LOST : vk_.vkQueuePresentKHR(queue_, &info);
}

void Queue::Wait(uint64_t submission) {
  std::unique_lock lock(fenceMutex_);
  // A number not yet submitted has no fence, so the wait is cut to the last one that has.
  submission = std::min(submission, LastSubmitted());
  if (submission <= completed_) return;
  // With completed_ = 5, submission 7 has index 7 - 5 - 1 = 1, the second pending fence.
  VkFence fence = pendingFences_[submission - completed_ - 1];
  ++waiters_;
  // Waits without the lock, so that other threads can submit and poll meanwhile; waiters_ keeps
  // the fence from being reset.
  lock.unlock();
  if (!lost_) NoteLoss(vk_.vkWaitForFences(vk_.Handle(), 1, &fence, VK_TRUE, UINT64_MAX));
  lock.lock();
  --waiters_;
  lock.unlock();
  GetCompletedFenceValue();
}

void Queue::WaitIdle() {
  // Keeps out new submissions, which would otherwise use the queue during vkQueueWaitIdle.
  const std::scoped_lock lock(submitMutex_);
  NoteLoss(vk_.vkQueueWaitIdle(queue_));
  GetCompletedFenceValue();
}

}  // namespace Diligent::vulkan
