#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "standin/engine/core/in_flight.h"
#include "standin/engine/core/logical_device.h"

namespace Diligent::vulkan {

// Command buffers that come back when their submission is done. For one thread at a time; outlives their execution.
class CommandPool {
 public:
  explicit CommandPool(const LogicalDevice& vk);
  ~CommandPool();

  // Throws std::bad_alloc when the driver has no memory for one.
  VkCommandBuffer Begin(uint64_t completed);
  void End(VkCommandBuffer commands, uint64_t submission);

 private:
  const LogicalDevice& vk_;
  VkCommandPool pool_;
  InFlight<VkCommandBuffer> used_;
};

// The one queue, and the numbering of its submissions by which everything else knows what the GPU is done with.
// Only the context records with Begin and submits; the rest is for any thread.
class Queue final : public ICommandQueue {
 public:
  explicit Queue(const LogicalDevice& vk);
  ~Queue();

  // The number that the commands now being recorded will get.
  uint64_t GetNextFenceValue() const override { return next_; }
  uint64_t GetCompletedFenceValue() override;
  // As last seen, without asking the driver.
  uint64_t KnownCompleted() const { return completed_; }
  uint64_t LastSubmitted() const { return next_ - 1; }

  VkCommandBuffer Begin() { return contextPool_.Begin(completed_); }
  // For a new resource's first contents: the commands run ahead of the context's next submission.
  void RecordSetup(const std::function<void(VkCommandBuffer)>& record);
  // Does nothing when there are neither commands nor set-up commands. The semaphores may be null.
  void Submit(VkCommandBuffer commands, VkSemaphore wait, VkSemaphore signal);
  VkResult Present(const VkPresentInfoKHR& info);

  // Waits for no more than what was submitted.
  void Wait(uint64_t submission);
  // Also for presents.
  void WaitIdle();

  std::mutex& SubmitMutex() { return submitMutex_; }

 private:
  VkFence TakeFence();
  void NoteLoss(VkResult result);

  const LogicalDevice& vk_;
  VkQueue queue_ = VK_NULL_HANDLE;
  CommandPool contextPool_;
  std::atomic<uint64_t> next_ = 1;
  std::atomic<uint64_t> completed_ = 0;
  std::atomic<bool> lost_ = false;

  std::mutex submitMutex_;  // Guards the VkQueue and the set-up commands.
  CommandPool setupPool_;
  VkCommandBuffer setupCommands_ = VK_NULL_HANDLE;

  std::mutex fenceMutex_;
  std::vector<VkFence> pendingFences_;  // Of the submissions after `completed_`, in order.
  std::vector<VkFence> signalledFences_;
  int waiters_ = 0;  // No fence is reset while a thread may be waiting on it.
};

}  // namespace Diligent::vulkan
