#pragma once

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

// A Vulkan query pool whose slots are lent to queries. For any thread.
class QueryPool {
 public:
  // Null for a size of 0, and on failure.
  static std::shared_ptr<QueryPool> Create(std::shared_ptr<Gpu> gpu, VkQueryType type, uint32_t size);

  Gpu& GetGpu() const { return *gpu_; }
  VkQueryPool Handle() const { return *handle_; }
  // None, reported once, when all are lent.
  std::optional<uint32_t> Take();
  void Return(std::span<const uint32_t> slots);

 private:
  std::shared_ptr<Gpu> gpu_;
  Owned<VkQueryPool> handle_;
  std::mutex mutex_;
  std::vector<uint32_t> free_;
  bool reportedFull_ = false;
};

// Everything that takes a command buffer records into it outside a render pass.
class Query final : public IQuery {
 public:
  Query(std::shared_ptr<QueryPool> pool, QUERY_TYPE type) : pool_(std::move(pool)), type_(type) {}
  ~Query() override { Invalidate(); }

  bool GetData(void* data, uint32_t dataSize, bool autoInvalidate) override;

  QUERY_TYPE Type() const { return type_; }
  bool IsOpen() const { return phase_ == Phase::Open; }
  void Begin(VkCommandBuffer commands);
  void End(VkCommandBuffer commands);
  // Vulkan counts samples within one command buffer, so an open occlusion query is a sum of stretches.
  void Suspend(VkCommandBuffer commands);
  void Resume(VkCommandBuffer commands);

 private:
  enum class Phase { Idle, Open, Ended };

  bool TakeSlot(VkCommandBuffer commands);
  void WriteTimestamp(VkCommandBuffer commands);
  std::optional<uint64_t> ReadValue() const;
  void Invalidate();

  std::shared_ptr<QueryPool> pool_;
  QUERY_TYPE type_;
  Phase phase_ = Phase::Idle;
  std::vector<uint32_t> slots_;
  bool lacksSlot_ = false;
  bool counting_ = false;
  uint64_t endSubmission_ = 0;
};

}  // namespace Diligent::vulkan
