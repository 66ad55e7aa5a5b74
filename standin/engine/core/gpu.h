#pragma once

#include "standin/engine/core/memory.h"
#include "standin/engine/core/queue.h"
#include "standin/engine/core/render_passes.h"

namespace Diligent::vulkan {

// What every object of a device stands on. Each holds a share of it, so they may be released in any order.
class Gpu {
 public:
  // Null, with the reason reported.
  static std::shared_ptr<Gpu> Create(const EngineVkCreateInfo& info);
  explicit Gpu(std::unique_ptr<LogicalDevice> device);
  ~Gpu();

  // Destroys a handle or an allocation once the GPU is past everything recorded so far. For any thread.
  template <class Object>
  void Retire(Object object) {
    const std::scoped_lock lock(retiredMutex_);
    retired_.Push(queue.GetNextFenceValue(), [this, object] { Destroy(object); });
  }
  void ReleaseStale();

  // Never repeated, unlike an address.
  uint64_t NewObjectId() { return ++lastObjectId_; }

 private:
  void Destroy(const BufferMemory& object) { allocator.Destroy(object); }
  void Destroy(const ImageMemory& object) { allocator.Destroy(object); }
  template <class Handle>
  void Destroy(Handle* handle) {
    vk.Destroy(handle);
  }

  std::unique_ptr<LogicalDevice> device_;
  std::mutex retiredMutex_;
  InFlight<std::function<void()>> retired_;
  std::atomic<uint64_t> lastObjectId_ = 0;

 public:
  const LogicalDevice& vk;
  Allocator allocator;
  Queue queue;
  RenderPasses renderPasses;
  BufferMemory dynamicHeap;  // Every dynamic buffer is a moving window on it.
  uint64_t dynamicHeapSize = 0;

  struct {
    std::atomic<uint32_t> partsCreated, partsReused, linked, replaced, madeWhole;
  } libraryStats;
};

// Owns a handle or an allocation, and retires it at its end. The Gpu must outlive it.
template <class Object>
class Owned {
 public:
  Owned() = default;
  Owned(Gpu& gpu, Object object) : gpu_(&gpu), object_(object) {}
  Owned(Owned&& other) noexcept : gpu_(other.gpu_), object_(std::exchange(other.object_, Object{})) {}
  Owned& operator=(Owned other) noexcept {
    std::swap(gpu_, other.gpu_);
    std::swap(object_, other.object_);
    return *this;
  }
  ~Owned() {
    if (object_) gpu_->Retire(object_);
  }

  explicit operator bool() const { return static_cast<bool>(object_); }
  const Object& operator*() const { return object_; }
  const Object* operator->() const { return &object_; }

 private:
  Gpu* gpu_ = nullptr;
  Object object_{};
};

template <std::unsigned_integral Number>
constexpr Number AlignUp(Number value, std::type_identity_t<Number> powerOfTwo) {
  return (value + powerOfTwo - 1) & ~(powerOfTwo - 1);
}

}  // namespace Diligent::vulkan
