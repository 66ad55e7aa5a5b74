/*
 * Runs the life of the command buffer, from the first command that needs one to its submission.
 * Flush, HandOver, WaitForIdle and FinishFrame all come down to Submit, which also forgets the
 * recorded state, because a new command buffer starts with nothing bound. Barriers and queries are
 * recorded outside a render pass, through CommandsOutsidePass. An occlusion query that is still
 * open at a submission is suspended in the old command buffer and resumed in the next.
 */
#include "standin/engine/context/context.h"

#include <fmt/format.h>

#include "standin/engine/core/messages.h"
#include "standin/engine/resources/fence.h"

namespace Diligent::vulkan {
namespace {

// A wrong call tends to come back with every frame.
constexpr uint32_t kMostRejectionsReported = 32;

}  // namespace

Context::Context(std::shared_ptr<Gpu> gpu, uint32_t dynamicPageSize)
    : gpu_(std::move(gpu)), vk_(gpu_->vk), dynamicHeap_(*gpu_, dynamicPageSize), uploadHeap_(*gpu_), pass_(*gpu_) {}

Context::~Context() { WaitForIdle(); }

void Context::Reject(const char* call, const char* reason) {
  if (rejections_ == kMostRejectionsReported) return;
  // The 32nd message carries the ending, and the test above then drops the later ones, so the
  // counter stops at 32.
  const char* ending = ++rejections_ == kMostRejectionsReported ? " (not reported again)" : "";
  Report(DEBUG_MESSAGE_SEVERITY_ERROR, fmt::format("a call is left out: {}{}", reason, ending).c_str(), call);
}

VkCommandBuffer Context::Commands() {
  if (!commands_) {
    commands_ = gpu_->queue.Begin();
    // Vulkan wants a query begun and ended in the same command buffer, so a count that outlives
    // one goes on in pieces.
    if (openOcclusionQuery_) openOcclusionQuery_->Resume(commands_);
  }
  return commands_;
}

VkCommandBuffer Context::CommandsOutsidePass() {
  pass_.End();
  drawPassFormats_.reset();
  barriers_.Record(vk_, Commands());
  return commands_;
}

void Context::Require(Texture& texture, RESOURCE_STATE state, RESOURCE_STATE_TRANSITION_MODE mode) {
  if (mode == RESOURCE_STATE_TRANSITION_MODE_NONE) return;
  // The semaphore moves to the context, so one submission waits for it and no later one does. With
  // mode NONE it stays on the texture until a later Require.
  if (texture.acquired) imageAcquired_ = std::exchange(texture.acquired, nullptr);
  barriers_.Require(texture, state);
}

void Context::TransitionResourceStates(uint32_t count, const StateTransitionDesc* transitions) {
  for (const auto& [resource, state] : std::span(transitions, count)) {
    auto* texture = QueryInterface<Texture>(resource);
    if (auto* buffer = QueryInterface<Buffer>(resource); buffer && state > RESOURCE_STATE_UNDEFINED) {
      Require(*buffer, state);
    } else if (texture && !texture->IsStaging() && LayoutOf(state) != VK_IMAGE_LAYOUT_UNDEFINED) {
      Require(*texture, state);
    } else {
      Reject(__func__, "the resource has no such state");
    }
  }
}

void Context::BeginQuery(IQuery* begun) {
  auto* query = static_cast<Query*>(begun);
  if (!query || query->IsOpen() || query->Type() == QUERY_TYPE_TIMESTAMP) {
    return Reject(__func__, "the query cannot be begun");
  }
  const bool countsSamples = query->Type() == QUERY_TYPE_OCCLUSION;
  if (countsSamples && openOcclusionQuery_) return Reject(__func__, "another occlusion query is open");
  query->Begin(CommandsOutsidePass());
  // Set after Begin: a command buffer that CommandsOutsidePass opens would otherwise resume a
  // query that has not begun.
  if (countsSamples) openOcclusionQuery_ = query;
}

void Context::EndQuery(IQuery* ended) {
  auto* query = static_cast<Query*>(ended);
  if (!query || (!query->IsOpen() && query->Type() != QUERY_TYPE_TIMESTAMP)) {
    return Reject(__func__, "the query was not begun");
  }
  // The query is still held here, so that a newly opened command buffer resumes it before it is
  // ended.
  query->End(CommandsOutsidePass());
  if (query == openOcclusionQuery_) openOcclusionQuery_.Release();
}

void Context::EnqueueSignal(IFence* fence, uint64_t value) {
  if (!fence) return Reject(__func__, "there is no fence");
  Commands();  // So that the next flush submits something.
  static_cast<Fence*>(fence)->SignalAfter(gpu_->queue.GetNextFenceValue(), value);
}

void Context::Submit(VkSemaphore signal) {
  // A semaphore to signal or a waiting barrier needs a command buffer even when none is open.
  if (commands_ || signal || !barriers_.Empty()) {
    CommandsOutsidePass();
    if (openOcclusionQuery_) openOcclusionQuery_->Suspend(commands_);
  }
  gpu_->queue.Submit(std::exchange(commands_, nullptr), std::exchange(imageAcquired_, nullptr), signal);
  recorded_ = {};
  drawsSinceSubmit_ = 0;
  gpu_->ReleaseStale();
}

void Context::HandOver(Texture& image, VkSemaphore done) {
  SetRenderTargets(0, nullptr, nullptr, RESOURCE_STATE_TRANSITION_MODE_NONE);
  Require(image, RESOURCE_STATE_PRESENT);
  Submit(done);
}

void Context::WaitForIdle() {
  Commands();  // Objects released since the last flush wait for one more submission.
  Flush();
  gpu_->queue.Wait(gpu_->queue.LastSubmitted());
  // Submit has released what was stale before the wait; this takes what the wait has set free.
  gpu_->ReleaseStale();
}

void Context::FinishFrame() {
  Flush();
  dynamicHeap_.FinishFrame();
  uploadHeap_.FinishFrame();
  pass_.FinishFrame();
}

void Context::InvalidateState() {
  pass_.End();
  drawPassFormats_.reset();
  bound_ = {};
  recorded_ = {};
}

VkCommandBuffer Context::GetVkCommandBuffer() {
  // The caller may bind anything in this command buffer, so the next draw has to record its state
  // anew.
  recorded_ = {};
  return CommandsOutsidePass();
}

ICommandQueue* Context::LockCommandQueue() {
  gpu_->queue.SubmitMutex().lock();
  return &gpu_->queue;
}

void Context::UnlockCommandQueue() { gpu_->queue.SubmitMutex().unlock(); }

}  // namespace Diligent::vulkan
