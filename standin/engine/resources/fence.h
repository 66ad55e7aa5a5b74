#pragma once

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

// Follows the queue's own numbering, so it needs no Vulkan object.
class Fence final : public IFence {
 public:
  explicit Fence(std::shared_ptr<Gpu> gpu) : gpu_(std::move(gpu)) {}

  uint64_t GetCompletedValue() override;
  void Wait(uint64_t value) override;

  void SignalAfter(uint64_t submission, uint64_t value);

 private:
  void Advance(uint64_t completedSubmission);

  std::shared_ptr<Gpu> gpu_;
  std::mutex mutex_;
  InFlight<uint64_t> signals_;
  uint64_t value_ = 0;
};

}  // namespace Diligent::vulkan
