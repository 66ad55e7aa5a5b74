/*
 * Turns a draw's fetch constants into host textures and samplers, and hands them over as a binding
 * set or by setting the pipeline's variables. Begin compares the draw with the last one and
 * records what it depends on; Bind then keeps the set it has or chooses resources from that
 * record; Commit passes the outcome to the bound state. They share inputs_, fetches_ and
 * bindingSet_, so they have to run in that order, and Commit only after Bind has returned true.
 */
#include "lumabridge/src/draw/translation/resource_binder.h"

#include <utility>

#include "lumabridge/src/draw/translation/bits.h"

namespace lumabridge {

using Diligent::ISampler;
using Diligent::ITextureView;

bool ResourceBinder::Begin(const HostDraw& draw, float lodBias) {
  const Inputs inputs{draw.pipeline, bindings_.BeginDraw(), draw.textureMask, lodBias,
                      DrawBindings::AnisotropyOverride()};
  // The inputs are compared first because FetchesUnchanged walks the old mask, which by then is
  // known to equal the new one.
  reusable_ = reusable_ && inputs == inputs_ && FetchesUnchanged();
  if (reusable_) return true;

  inputs_ = inputs;
  ForEachBit(inputs.textureMask, [this](uint32_t slot) { fetches_[slot] = registers_.TextureFetch(slot); });
  return false;
}

bool ResourceBinder::FetchesUnchanged() const {
  bool unchanged = true;
  ForEachBit(inputs_.textureMask, [&](uint32_t slot) { unchanged &= fetches_[slot] == registers_.TextureFetch(slot); });
  return unchanged;
}

bool ResourceBinder::Bind(uint64_t frame) {
  if (reusable_) {
    // Nothing has been chosen since, so the counts are still those of this set.
    bindings_.AddDrawStatistics(bindings_.Counts());
    return true;
  }
  bindings_.StartCounting();
  if (inputs_.pipeline->usesBindingSets) return FindBindingSet(frame);
  // reusable_ stays false on this path, so such draws choose their resources anew each time and
  // save only the calls for unchanged slots.
  SetVariables();
  return true;
}

// Visits the slots in the order of a binding set's resources. One without a variable gets null.
template <typename OnTexture, typename OnSampler>
void ResourceBinder::ChooseResources(OnTexture onTexture, OnSampler onSampler) {
  for (PipelineCache::Stage& stage : inputs_.pipeline->stages) {
    if (!stage.shader) continue;
    auto texture = stage.shader->Analysis().textureBindings.begin();
    for (auto& slot : stage.textures) {
      // The iterator advances for slots without a variable too, since slots and analysed bindings
      // are paired by position.
      onTexture(slot, slot.variable ? bindings_.TextureFor(*texture, fetches_[texture->fetchConstant]) : nullptr);
      ++texture;
    }
    auto sampler = stage.shader->Analysis().samplerBindings.begin();
    for (auto& slot : stage.samplers) {
      onSampler(slot, slot.variable ? bindings_.SamplerFor(fetches_[sampler->fetchConstant], *sampler, inputs_.lodBias)
                                    : nullptr);
      ++sampler;
    }
  }
}

// A set made while the generation moved on still serves this draw, but the next Begin will not
// reuse it. Nor will it reuse a null one, so the next draw tries again.
bool ResourceBinder::FindBindingSet(uint64_t frame) {
  resources_.clear();
  const auto append = [this](const auto& /*slot*/, Diligent::IDeviceObject* object) { resources_.push_back(object); };
  ChooseResources(append, append);

  bool created = false;
  bindingSet_ = pipelines_.BindingSetFor(*inputs_.pipeline, resources_, frame, &created);
  statistics_.bindingSetsCreated += created;
  // A resolve may have been invalidated halfway through.
  reusable_ = bindingSet_ && bindings_.BeginDraw() == inputs_.generation;
  return bindingSet_ != nullptr;
}

void ResourceBinder::SetVariables() {
  const uint32_t setBefore = statistics_.bindingsSet;
  const auto differs = [this](auto& slot, auto* object) {
    // The exchange stores the new object even as it compares: A after A sets nothing, B after A
    // sets the variable once.
    if (std::exchange(slot.current, object) == object) return false;
    ++statistics_.bindingsSet;
    return true;
  };
  ChooseResources(
      [&](auto& slot, ITextureView* view) {
        if (differs(slot, view)) context_.SetTexture(slot.variable, view);
      },
      [&](auto& slot, ISampler* sampler) {
        if (differs(slot, sampler)) context_.SetSampler(slot.variable, sampler);
      });
  variablesChanged_ = statistics_.bindingsSet != setBefore;
  inputs_.pipeline->holdsTextures = true;
}

void ResourceBinder::Commit(BoundState& bound) {
  const PipelineCache::Entry& pipeline = *inputs_.pipeline;
  statistics_.commits +=
      pipeline.usesBindingSets ? bound.Commit(*bindingSet_) : bound.Commit(pipeline, variablesChanged_);
}

}  // namespace lumabridge
