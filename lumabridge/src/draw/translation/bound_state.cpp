/*
 * Filters state changes on their way to the recorded context by remembering what earlier draws
 * set. A change of render targets drops the remembered viewport, scissor and committed binding, so
 * a draw sets its targets before those. The pipeline also precedes the commit, because a different
 * one clears the committed binding.
 */
#include "lumabridge/src/draw/translation/bound_state.h"

#include <cstring>
#include <utility>

namespace lumabridge {
namespace {

// True when `current` had to change.
template <typename Value>
bool Update(std::optional<Value>& current, const Value& wanted) {
  // The comparison is by bytes, so 0.0 against -0.0 counts as a change; that costs one extra call
  // and leaves the state right.
  if (current && std::memcmp(&*current, &wanted, sizeof(Value)) == 0) return false;
  current = wanted;
  return true;
}

}  // namespace

void BoundState::Forget() {
  targets_.reset();
  viewport_.reset();
  scissor_.reset();
  committed_ = nullptr;
}

void BoundState::SetRenderTargets(const TargetViews& views) {
  if (targets_ == views) return;
  Forget();
  targets_ = views;
  context_.SetRenderTargets(views);
}

void BoundState::SetPipelineState(Diligent::IPipelineState* pipeline) {
  // With the binding forgotten, the next Commit of any binding reports a change.
  if (std::exchange(pipeline_, pipeline) != pipeline) committed_ = nullptr;
  // Every time, because a texture's load sets its own pipeline between two draws.
  context_.SetPipelineState(pipeline);
}

bool BoundState::Commit(const PipelineCache::BindingSet& set) {
  const bool changed = std::exchange(committed_, set.binding.RawPtr()) != set.binding.RawPtr();
  context_.CommitBindingSet(set, changed);
  return changed;
}

bool BoundState::Commit(const PipelineCache::Entry& pipeline, bool variablesChanged) {
  const bool changed =
      std::exchange(committed_, pipeline.binding.RawPtr()) != pipeline.binding.RawPtr() || variablesChanged;
  context_.CommitPipelineBindings(pipeline, changed);
  return changed;
}

void BoundState::SetViewportAndScissor(const Diligent::Viewport& viewport, const Diligent::Rect& scissor) {
  if (Update(viewport_, viewport)) context_.SetViewport(viewport);
  if (Update(scissor_, scissor)) context_.SetScissor(scissor);
}

}  // namespace lumabridge
