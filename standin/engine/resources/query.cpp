/*
 * Lends slots of a Vulkan query pool to queries and turns the raw results into typed records.
 * Begin and End take slots and record commands; GetData reads the results once the submission
 * noted by End has completed. An occlusion query may hold many slots, one for each stretch between
 * Resume and Suspend, a duration two and a timestamp one. Invalidate gives them back, and also
 * runs on destruction.
 */
#include "standin/engine/resources/query.h"

#include <cmath>
#include <cstring>
#include <numeric>

#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

template <class Record>
bool Deliver(const Record& record, void* data, uint32_t dataSize) {
  // The size is the only check of the caller's record type, so it must match exactly.
  if (!data || dataSize != sizeof(record)) {
    ReportError("the record is not of the query's type");
    return false;
  }
  std::memcpy(data, &record, sizeof(record));
  return true;
}

}  // namespace

std::shared_ptr<QueryPool> QueryPool::Create(std::shared_ptr<Gpu> gpu, VkQueryType type, uint32_t size) {
  if (size == 0) return nullptr;
  const VkQueryPoolCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO, .queryType = type, .queryCount = size};
  auto pool = std::make_shared<QueryPool>();
  pool->handle_ = {*gpu, gpu->vk.Make(gpu->vk.vkCreateQueryPool, info, "creating a query pool")};
  pool->gpu_ = std::move(gpu);
  pool->free_.resize(size);
  // Filled from the back, as Take pops there: a size of 3 gives 2, 1, 0, and slot 0 is lent first.
  std::iota(pool->free_.rbegin(), pool->free_.rend(), 0);
  return pool->handle_ ? pool : nullptr;
}

std::optional<uint32_t> QueryPool::Take() {
  const std::scoped_lock lock(mutex_);
  if (free_.empty()) {
    if (!std::exchange(reportedFull_, true)) ReportError("a query pool is used up: some queries get no result");
    return std::nullopt;
  }
  const uint32_t slot = free_.back();
  free_.pop_back();
  return slot;
}

// A slot is reset on the queue before each use, after its earlier uses, so it can be lent again at once.
void QueryPool::Return(std::span<const uint32_t> slots) {
  const std::scoped_lock lock(mutex_);
  free_.insert(free_.end(), slots.begin(), slots.end());
}

void Query::Invalidate() {
  pool_->Return(slots_);
  slots_.clear();
  lacksSlot_ = false;
  phase_ = Phase::Idle;
}

// Vulkan requires a reset before a slot is used again, and a reset must be outside a render pass.
bool Query::TakeSlot(VkCommandBuffer commands) {
  const std::optional<uint32_t> slot = pool_->Take();
  if (!slot) {
    lacksSlot_ = true;
    return false;
  }
  slots_.push_back(*slot);
  pool_->GetGpu().vk.vkCmdResetQueryPool(commands, pool_->Handle(), *slot, 1);
  return true;
}

void Query::WriteTimestamp(VkCommandBuffer commands) {
  if (!TakeSlot(commands)) return;
  // The bottom of the pipe is reached when earlier commands have finished, so a duration covers
  // the work recorded between its two timestamps.
  pool_->GetGpu().vk.vkCmdWriteTimestamp(commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool_->Handle(),
                                         slots_.back());
}

void Query::Resume(VkCommandBuffer commands) {
  // Without a slot, counting_ stays false and the matching Suspend records no end for a query that
  // never began.
  counting_ = TakeSlot(commands);
  if (!counting_) return;
  pool_->GetGpu().vk.vkCmdBeginQuery(commands, pool_->Handle(), slots_.back(), VK_QUERY_CONTROL_PRECISE_BIT);
}

void Query::Suspend(VkCommandBuffer commands) {
  if (std::exchange(counting_, false)) pool_->GetGpu().vk.vkCmdEndQuery(commands, pool_->Handle(), slots_.back());
}

void Query::Begin(VkCommandBuffer commands) {
  Invalidate();
  phase_ = Phase::Open;
  if (type_ == QUERY_TYPE_OCCLUSION) {
    Resume(commands);
  } else {
    WriteTimestamp(commands);
  }
}

void Query::End(VkCommandBuffer commands) {
  // A new timestamp replaces the old one. A duration must keep the slot that Begin filled, as the
  // difference needs both.
  if (type_ == QUERY_TYPE_TIMESTAMP) Invalidate();
  if (type_ == QUERY_TYPE_OCCLUSION) {
    Suspend(commands);
  } else {
    WriteTimestamp(commands);
  }
  phase_ = Phase::Ended;
  // Taken as the number of the submission that will carry these commands.
  endSubmission_ = pool_->GetGpu().queue.GetNextFenceValue();
}

std::optional<uint64_t> Query::ReadValue() const {
  const LogicalDevice& vk = pool_->GetGpu().vk;
  uint64_t total = 0;
  for (const uint32_t slot : slots_) {
    uint64_t value = 0;
    // No wait flag is given, so a result that is not ready fails here instead of blocking.
    if (vk.vkGetQueryPoolResults(vk.Handle(), pool_->Handle(), slot, 1, sizeof(value), &value, sizeof(value),
                                 VK_QUERY_RESULT_64_BIT) != VK_SUCCESS) {
      return std::nullopt;
    }
    // For a duration with timestamps 100 and 130, total becomes 100 and then 130 - 100 = 30; a
    // lone timestamp stays as it is. With 8 valid bits, 250 and then 4 give 4 - 250, which the
    // mask below turns into 10.
    total = type_ == QUERY_TYPE_OCCLUSION ? total + value : value - total;
  }
  // The clock may have wrapped between a duration's two timestamps.
  return type_ == QUERY_TYPE_OCCLUSION ? total : total & (UINT64_MAX >> (64 - vk.Caps().timestampBits));
}

bool Query::GetData(void* data, uint32_t dataSize, bool autoInvalidate) {
  Gpu& gpu = pool_->GetGpu();
  if (phase_ != Phase::Ended) return false;
  // The queue is asked for its present progress only if the progress already known is not enough.
  if (endSubmission_ > gpu.queue.KnownCompleted() && endSubmission_ > gpu.queue.GetCompletedFenceValue()) return false;
  // An occlusion query that found no slot still answers, with what it did count, so that later ones are not held up.
  const std::optional<uint64_t> value = lacksSlot_ && type_ != QUERY_TYPE_OCCLUSION ? std::nullopt : ReadValue();
  if (!value) return false;
  if (autoInvalidate) Invalidate();

  if (type_ == QUERY_TYPE_OCCLUSION) return Deliver(QueryDataOcclusion{.NumSamples = *value}, data, dataSize);
  // The period is in nanoseconds per tick, so 40 gives 25,000,000 ticks per second.
  const auto frequency = static_cast<uint64_t>(std::llround(1e9 / gpu.vk.Limits().timestampPeriod));
  if (type_ == QUERY_TYPE_TIMESTAMP) {
    return Deliver(QueryDataTimestamp{.Counter = *value, .Frequency = frequency}, data, dataSize);
  }
  return Deliver(QueryDataDuration{.Duration = *value, .Frequency = frequency}, data, dataSize);
}

}  // namespace Diligent::vulkan
