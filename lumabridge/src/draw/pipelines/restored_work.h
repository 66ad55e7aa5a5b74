// Turns stored records back into work for the shader and pipeline caches. Records come from files that anyone may have
// written, so this is where those that no draw could have made are refused.
#pragma once

#include <vector>

#include "lumabridge/src/draw/pipelines/pipeline_cache.h"
#include "lumabridge/src/draw/pipelines/stored_records.h"
#include "lumabridge/src/draw/shaders/shader_cache.h"

namespace lumabridge {

struct TranslationRequest {
  ShaderCache::Shader* shader = nullptr;
  uint64_t modification = 0;

  auto operator<=>(const TranslationRequest&) const = default;
};

struct PipelineRequest {
  struct Outcome {
    bool pending = false;                   // A translation is still being made.
    bool asked = false;                     // The pipeline cache was asked for the pipeline.
    PipelineCache::Entry* entry = nullptr;  // Null when it was not asked, or could not make it.
  };

  TranslationRequest vertex;
  TranslationRequest pixel;  // No shader: the pipeline has none.
  PipelineDescription description;

  // Asks for the translations, and for the pipeline once it has them.
  [[nodiscard]] Outcome TryCreate(ShaderCache& shaders, PipelineCache& pipelines) const;
};

struct RestoredWork {
  std::vector<TranslationRequest> translations;  // Each once, those of the pipelines included.
  std::vector<PipelineRequest> pipelines;        // Adapted to the device's depth formats.
};

// Adds the stored shaders to the cache. Records whose shaders are missing are left out.
[[nodiscard]] RestoredWork RestoreWork(const StoredRecords& records, ShaderCache& shaders,
                                       Diligent::IRenderDevice* device);

}  // namespace lumabridge
