/*
 * Checks the records read from a storage file and turns them into requests that the caches can
 * carry out. RestoreWork goes through shaders, then translations, then pipelines, because the
 * later records find their shaders in the cache by hash. Pipelines are changed to suit the device
 * before they are handed on. Each resulting PipelineRequest is later tried with TryCreate, as
 * often as needed until its translations are no longer pending.
 */
#include "lumabridge/src/draw/pipelines/restored_work.h"

#include <Diligent/render_device.h>
#include <rex/logging.h>

#include <set>

#include "lumabridge/src/draw/shaders/shader_keys.h"
#include "lumabridge/src/resources/render_targets.h"

namespace lumabridge {
namespace {

using namespace Diligent;

// The shader must not be null; callers test that first.
bool IsPossible(const TranslationRequest& request) { return request.shader->AcceptsModification(request.modification); }

// A pipeline without a pixel shader passes on its description and vertex shader alone. With one,
// the two modifications must also link with each other.
bool IsPossible(const PipelineRequest& request) {
  const bool pixelFits = !request.pixel.shader || (IsPossible(request.pixel) &&
                                                   KeysLink({request.vertex.modification, request.pixel.modification}));
  return IsPossible(request.description) && IsPossible(request.vertex) && pixelFits;
}

// A pipeline list is made on another GPU. This makes its pipelines the ones that draws ask for here.
void AdaptToDevice(PipelineDescription& description, const DeviceFeatures& features, bool hasD24S8) {
  // Without D24S8 the pipeline gets the 32-bit float format with stencil. Left as it was, it would
  // not match the pipelines that draws use on this device.
  if (description.depthFormat == TEX_FORMAT_D24_UNORM_S8_UINT && !hasD24S8)
    description.depthFormat = TEX_FORMAT_D32_FLOAT_S8X24_UINT;
  // A device that lacks wireframe fill gets filled triangles, and one that lacks depth clamp gets
  // clipping.
  if (features.WireframeFill != DEVICE_FEATURE_STATE_ENABLED) description.wireframe = 0;
  if (features.DepthClamp != DEVICE_FEATURE_STATE_ENABLED) description.depthClip = 1;
}

}  // namespace

PipelineRequest::Outcome PipelineRequest::TryCreate(ShaderCache& shaders, PipelineCache& pipelines) const {
  bool vertexPending = false, pixelPending = false;
  PipelineDescription complete = description;
  complete.vertexShader = shaders.GetTranslation(*vertex.shader, vertex.modification, vertexPending);
  if (pixel.shader) complete.pixelShader = shaders.GetTranslation(*pixel.shader, pixel.modification, pixelPending);
  // Checked after both translations have been asked for, so neither waits for the other to finish
  // before it is requested.
  if (vertexPending || pixelPending) return {.pending = true};
  // Neither flag set means that a translation failed. The caller can drop the request, as trying
  // again is not called for.
  if (!complete.vertexShader || (pixel.shader && !complete.pixelShader)) return {};
  return {.asked = true, .entry = pipelines.Get(complete, *vertex.shader, pixel.shader)};
}

RestoredWork RestoreWork(const StoredRecords& records, ShaderCache& shaders, IRenderDevice* device) {
  RestoredWork work;
  size_t refused = 0;
  const auto accept = [&](bool possible) {
    // Adds 1 for a refused record and 0 for an accepted one.
    refused += !possible;
    return possible;
  };
  // Pipelines often share translations. If 3 pipelines use one vertex translation, the set lets it
  // into the list once.
  std::set<TranslationRequest> requested;
  const auto request = [&](const TranslationRequest& translation) {
    if (translation.shader && requested.insert(translation).second) work.translations.push_back(translation);
  };

  for (const StoredShader& stored : records.shaders) {
    // The type was read from a raw byte, so it can hold values that name no shader type. Those
    // past Pixel are refused before the cache sees them.
    if (accept(stored.type <= ShaderType::Pixel)) shaders.AddStored(stored.type, stored.microcode);
  }
  for (const StoredTranslation& stored : records.translations) {
    const TranslationRequest translation{shaders.Find(stored.type, stored.shaderHash), stored.modification};
    // A record whose shader is missing fails the first test and is skipped without counting as
    // damaged.
    if (translation.shader && accept(IsPossible(translation))) request(translation);
  }
  const bool hasD24S8 = DeviceHasD24S8(device);
  for (const StoredPipeline& stored : records.pipelines) {
    PipelineRequest pipeline{.vertex = {shaders.Find(ShaderType::Vertex, stored.vertexHash), stored.vertexModification},
                             .description = stored.description};
    // A hash of 0 stands for no pixel shader. Any other hash must be found, or the pipeline is
    // skipped below rather than made without its pixel shader.
    if (stored.pixelHash != 0)
      pipeline.pixel = {shaders.Find(ShaderType::Pixel, stored.pixelHash), stored.pixelModification};
    if (!pipeline.vertex.shader || (stored.pixelHash != 0 && !pipeline.pixel.shader) || !accept(IsPossible(pipeline)))
      continue;
    // Changes the request's copy, after the check, so the record is judged as it was stored.
    AdaptToDevice(pipeline.description, device->GetDeviceInfo().Features, hasD24S8);
    request(pipeline.vertex);
    // May have no shader, in which case `request` ignores it.
    request(pipeline.pixel);
    work.pipelines.push_back(pipeline);
  }

  if (refused != 0) rex::LogWarning("[lumabridge] pipeline storage: {} damaged records not used", refused);
  return work;
}

}  // namespace lumabridge
