#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lumabridge/src/draw/draw_statistics.h"
#include "lumabridge/src/draw/translation/bound_state.h"
#include "lumabridge/src/draw/translation/draw_bindings.h"

namespace lumabridge {

// Gives a draw's pipeline its textures and samplers: as a binding set (D111), or through the pipeline's own variables.
// For each draw: Begin, Bind, and Commit once the pipeline is set.
class ResourceBinder {
 public:
  ResourceBinder(const rex::graphics::RegisterFile& registers, DrawBindings& bindings, PipelineCache& pipelines,
                 RecordedContext& context, DrawStatistics& statistics)
      : registers_(registers), bindings_(bindings), pipelines_(pipelines), context_(context), statistics_(statistics) {}

  // True when the draw binds exactly what the last one did, whose binding set then serves again.
  [[nodiscard]] bool Begin(const HostDraw& draw, float lodBias);
  // False when no binding set could be made.
  [[nodiscard]] bool Bind(uint64_t frame);
  void Commit(BoundState& bound);

  // For when binding sets were destroyed.
  void ForgetBindingSet() { reusable_ = false; }

 private:
  // With the fetch constants, all that a draw's bindings depend on.
  struct Inputs {
    PipelineCache::Entry* pipeline = nullptr;
    uint64_t generation = 0;
    uint32_t textureMask = 0;
    float lodBias = 0;
    int32_t anisotropyOverride = 0;

    bool operator==(const Inputs&) const = default;
  };

  template <typename OnTexture, typename OnSampler>
  void ChooseResources(OnTexture onTexture, OnSampler onSampler);
  [[nodiscard]] bool FetchesUnchanged() const;
  [[nodiscard]] bool FindBindingSet(uint64_t frame);
  void SetVariables();

  const rex::graphics::RegisterFile& registers_;
  DrawBindings& bindings_;
  PipelineCache& pipelines_;
  RecordedContext& context_;
  DrawStatistics& statistics_;

  Inputs inputs_;
  std::array<rex::graphics::xenos::TextureFetch, rex::graphics::xenos::kTextureFetchCount> fetches_;
  const PipelineCache::BindingSet* bindingSet_ = nullptr;
  bool reusable_ = false;  // The set is the right one for `inputs_` and `fetches_`.
  bool variablesChanged_ = false;
  std::vector<Diligent::IDeviceObject*> resources_;  // Kept for its storage.
};

}  // namespace lumabridge
