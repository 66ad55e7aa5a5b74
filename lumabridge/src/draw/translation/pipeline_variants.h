#pragma once

#include <rex/graphics/system_constants.h>

#include "lumabridge/src/draw/pipelines/pipeline_files.h"
#include "lumabridge/src/draw/translation/host_draw.h"

namespace lumabridge {

// Finds the variant of a draw's pipeline whose pixel shader has the draw's system constants compiled in (D146).
class PipelineVariants {
 public:
  static constexpr size_t kMostPerPipeline = 16;

  PipelineVariants(ShaderCache& shaders, PipelineCache& pipelines, PipelineFiles& files, DrawStatistics& statistics)
      : shaders_(shaders), pipelines_(pipelines), files_(files), statistics_(statistics) {}

  // The variant once it is ready; until then, and where there can be none, the generic pipeline.
  [[nodiscard]] Diligent::IPipelineState* SpecializedPipeline(const HostDraw& draw,
                                                              const rex::graphics::SystemConstants& constants);

 private:
  [[nodiscard]] bool Prepare(const HostDraw& draw);
  void Create(const HostDraw& draw, PipelineCache::Variant& variant);

  ShaderCache& shaders_;
  PipelineCache& pipelines_;
  PipelineFiles& files_;
  DrawStatistics& statistics_;
};

}  // namespace lumabridge
