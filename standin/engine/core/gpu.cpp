/*
 * Builds what a device's objects share, with the dynamic heap last, and runs the destructions that
 * Retire has queued once the GPU has completed their fence values.
 */
#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

std::shared_ptr<Gpu> Gpu::Create(const EngineVkCreateInfo& info) {
  std::unique_ptr<LogicalDevice> device = LogicalDevice::Create(info);
  if (!device) return nullptr;
  auto gpu = std::make_shared<Gpu>(std::move(device));
  gpu->dynamicHeapSize = info.DynamicHeapSize;
  gpu->dynamicHeap = gpu->allocator.MakeBuffer(
      "dynamic heap", info.DynamicHeapSize,
      VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
      MemoryUse::CpuWrites);
  return gpu->dynamicHeap ? gpu : nullptr;
}

// Members are built in the order of their declaration, so device_ is set before vk refers to what
// it owns.
Gpu::Gpu(std::unique_ptr<LogicalDevice> device)
    : device_(std::move(device)), vk(*device_), allocator(vk), queue(vk), renderPasses(vk) {}

Gpu::~Gpu() {
  // Once the queue is idle, the destructions still queued can run whatever their fence value.
  queue.WaitIdle();
  while (const auto destroy = retired_.Pop(UINT64_MAX)) (*destroy)();
  if (dynamicHeap) allocator.Destroy(dynamicHeap);
}

void Gpu::ReleaseStale() {
  const uint64_t completed = queue.GetCompletedFenceValue();
  const std::scoped_lock lock(retiredMutex_);
  while (const auto destroy = retired_.Pop(completed)) (*destroy)();
}

}  // namespace Diligent::vulkan
