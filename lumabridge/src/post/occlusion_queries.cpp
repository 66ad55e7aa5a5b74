/*
 * Runs a host query around each of the guest's and keeps the newest count for each key. Begin and
 * End bracket the draws, and End queues the query in pending_. Collect later reads those that are
 * ready into results_, from which Answer serves another thread under the mutex. Query objects go
 * back to free_ for reuse.
 */
#include "lumabridge/src/post/occlusion_queries.h"

#include <rex/logging.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumabridge {

using namespace Diligent;

bool OcclusionQueries::Initialize(IRenderDevice* device) {
  device_ = device;
  if (device->GetDeviceInfo().Features.OcclusionQueries != DEVICE_FEATURE_STATE_ENABLED) {
    rex::LogWarning("[lumabridge] the device has no occlusion queries: the guest's get the fake sample count");
    return false;
  }
  device->CreateBuffer({.Name = "Lumabridge render pass breaker", .Size = 16, .BindFlags = BIND_UNIFORM_BUFFER},
                       nullptr, &breaker_);
  return breaker_ != nullptr;
}

void OcclusionQueries::Begin(IDeviceContext* context, double divisor) {
  // A query still open is ended and its count given up, so that two never overlap.
  if (Open()) free_.push_back(Close(context).query);
  // Nothing is open after this, so the matching End does nothing and the key keeps its earlier
  // result.
  if (begunThisFrame_ == kMostInAFrame) return Count(&Statistics::overBudget);

  open_ = {TakeQuery(), divisor};
  // The device may fail to create a query; the draws then go unmeasured.
  if (!Open()) return;
  BreakRenderPass(context);
  context->BeginQuery(open_.query);
  ++begunThisFrame_;
  Count(&Statistics::begun);
}

void OcclusionQueries::End(IDeviceContext* context, uint32_t key) {
  if (!Open()) return;
  open_.key = key;
  pending_.push_back(Close(context));
  // Beyond 1024 waiting queries the oldest is given up, without a result for its key.
  if (pending_.size() > kMostPending) RecycleOldest();
  Count(&Statistics::ended);
}

void OcclusionQueries::Collect() {
  {
    const std::scoped_lock lock(mutex_);
    // The exchange also renews the budget that Begin checks.
    statistics_.mostInAFrame = std::max(statistics_.mostInAFrame, std::exchange(begunThisFrame_, 0));
  }
  // Stops at the first query that is not ready, so results are taken in the order the queries
  // ended. The recycling comes after the body, which still refers to the front element.
  for (QueryDataOcclusion data; !pending_.empty() && pending_.front().query->GetData(&data, sizeof(data));
       RecycleOldest()) {
    const Measurement& ready = pending_.front();
    // Back to guest pixels: 1000 samples with a divisor of 4 count as 250.
    const auto count = static_cast<uint64_t>(std::llround(static_cast<double>(data.NumSamples) / ready.divisor));

    const std::scoped_lock lock(mutex_);
    // A later result for the same key replaces the earlier.
    results_[ready.key] = count;
    ++statistics_.arrived;
    uint64_t& most = statistics_.mostSamples[ready.key];
    most = std::max(most, count);
  }
}

bool OcclusionQueries::Answer(void* queries, uint32_t key, uint64_t* sampleCount) {
  auto& self = *static_cast<OcclusionQueries*>(queries);
  const std::scoped_lock lock(self.mutex_);
  const auto result = self.results_.find(key);
  const bool known = result != self.results_.end();
  *sampleCount = known ? result->second : 0;
  ++(known ? self.statistics_.answered : self.statistics_.answeredWithoutResult);
  return true;
}

OcclusionQueries::Statistics OcclusionQueries::TakeStatistics() {
  const std::scoped_lock lock(mutex_);
  // Reading starts the statistics afresh; results_ is untouched.
  return std::exchange(statistics_, {});
}

OcclusionQueries::Query OcclusionQueries::TakeQuery() {
  Query query;
  if (free_.empty()) {
    device_->CreateQuery({.Name = "Lumabridge occlusion query", .Type = QUERY_TYPE_OCCLUSION}, &query);
  } else {
    query = std::move(free_.back());
    free_.pop_back();
  }
  return query;
}

OcclusionQueries::Measurement OcclusionQueries::Close(IDeviceContext* context) {
  BreakRenderPass(context);
  context->EndQuery(open_.query);
  // Leaves open_ without a query, so that Open is false again.
  return std::exchange(open_, {});
}

void OcclusionQueries::RecycleOldest() {
  free_.push_back(std::move(pending_.front().query));
  pending_.pop_front();
}

// A query begun inside a render pass must end in the same one, which the game's need not. No transition can happen
// inside a pass, so the context ends the running one for this.
void OcclusionQueries::BreakRenderPass(IDeviceContext* context) {
  // Picks whichever of the two copy states the buffer is not in, so that each call asks for a real
  // transition.
  const bool isSource = breaker_->GetState() == RESOURCE_STATE_COPY_SOURCE;
  const StateTransitionDesc transition{breaker_, isSource ? RESOURCE_STATE_COPY_DEST : RESOURCE_STATE_COPY_SOURCE};
  context->TransitionResourceStates(1, &transition);
}

void OcclusionQueries::Count(uint32_t Statistics::*counter) {
  const std::scoped_lock lock(mutex_);
  ++(statistics_.*counter);
}

}  // namespace lumabridge
