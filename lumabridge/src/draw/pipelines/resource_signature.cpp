/*
 * Builds the resource signature that the game pipelines can share, and tells which shaders can be
 * used with it. Each stage in kSignatureStages gets the same five blocks, then its full range of
 * numbered textures and samplers, whether or not a given shader uses them. Since the list does not
 * depend on a shader, one signature serves them all. Shaders whose textures or samplers still have
 * the translator's names are turned down by FitsGameSignature.
 */
#include "lumabridge/src/draw/pipelines/resource_signature.h"

#include <Diligent/render_device.h>

#include <deque>
#include <vector>

#include "lumabridge/src/flags.h"

REX_DEFINE_FLAG(bool, lumabridge_resource_signature, true, lumabridge::kFlagCategory,
                "The game pipelines share one resource signature, their textures and samplers named by their place "
                "(read at startup, D131): one pipeline layout for all of them. False: each pipeline's own layout from "
                "its shaders, as before");

namespace lumabridge {

using namespace Diligent;

RefCntAutoPtr<IPipelineResourceSignature> CreateGameSignature(IRenderDevice* device,
                                                              SHADER_RESOURCE_VARIABLE_TYPE textureVariableType) {
  // The descriptions point into these strings, so they must not move as more are added and must
  // live until the signature is created. A deque keeps its elements in place when it grows at the
  // end; a vector would move them and leave the pointers dangling.
  std::deque<std::string> names;
  std::vector<PipelineResourceDesc> resources;
  // The vertex stage adds 5 blocks, 8 textures and 8 samplers, the pixel stage 5, 32 and 16: 21 +
  // 53 = 74 resources.
  for (const SignatureStage& stage : kSignatureStages) {
    const auto add = [&](std::string name, SHADER_RESOURCE_TYPE kind, SHADER_RESOURCE_VARIABLE_TYPE variableType) {
      resources.push_back({stage.type, names.emplace_back(std::move(name)).c_str(), kind, variableType});
    };
    add(shader_block::kSharedMemory, SHADER_RESOURCE_TYPE_BUFFER_SRV, SHADER_RESOURCE_VARIABLE_TYPE_STATIC);
    add(shader_block::kSystemConstants, SHADER_RESOURCE_TYPE_CONSTANT_BUFFER, SHADER_RESOURCE_VARIABLE_TYPE_STATIC);
    // Mutable, unlike the other blocks: it is set in each resource binding, where a static
    // variable is set once on the signature and shared by its bindings.
    add(shader_block::kFloatConstants, SHADER_RESOURCE_TYPE_CONSTANT_BUFFER, SHADER_RESOURCE_VARIABLE_TYPE_MUTABLE);
    add(shader_block::kBoolLoopConstants, SHADER_RESOURCE_TYPE_CONSTANT_BUFFER, SHADER_RESOURCE_VARIABLE_TYPE_STATIC);
    add(shader_block::kFetchConstants, SHADER_RESOURCE_TYPE_CONSTANT_BUFFER, SHADER_RESOURCE_VARIABLE_TYPE_STATIC);
    // Names run from xe_vs_t0 to xe_vs_t7 and from xe_ps_t0 to xe_ps_t31. A shader must use these
    // same names to be matched with its resources.
    for (size_t place = 0; place < stage.textureCount; ++place) {
      add(stage.TextureName(place), SHADER_RESOURCE_TYPE_TEXTURE_SRV, textureVariableType);
    }
    for (size_t place = 0; place < stage.samplerCount; ++place) {
      add(stage.SamplerName(place), SHADER_RESOURCE_TYPE_SAMPLER, textureVariableType);
    }
  }

  RefCntAutoPtr<IPipelineResourceSignature> signature;
  device->CreatePipelineResourceSignature({.Name = "Lumabridge game pipelines",
                                           .Resources = resources.data(),
                                           .NumResources = static_cast<uint32_t>(resources.size())},
                                          &signature);
  return signature;
}

bool FitsGameSignature(const IShader* shader) {
  // The null test is in the loop condition, so a missing shader skips the loop and fits.
  for (uint32_t index = 0; shader && index < shader->GetResourceCount(); ++index) {
    ShaderResourceDesc resource;
    shader->GetResourceDesc(index, resource);
    const std::string_view name = resource.Name;
    // Names by place, such as xe_ps_t3, begin with neither prefix and pass. One texture or sampler
    // with a translator name is enough to refuse the shader.
    if (name.starts_with("xe_texture") || name.starts_with("xe_sampler")) return false;
  }
  return true;
}

}  // namespace lumabridge
