// The one resource signature of the game's pipelines (D131). It names textures and samplers by their place in a
// shader, so that all pipelines have one layout and can be linked from parts.
#pragma once

#include <Diligent/shader_resource_binding.h>
#include <rex/cvar.h>
#include <rex/graphics/shader_translator.h>

#include <array>
#include <string>
#include <string_view>

REX_DECLARE_FLAG(bool, lumabridge_resource_signature);

namespace lumabridge {

// The blocks of translated shaders, by the names that they are bound by.
namespace shader_block {
inline constexpr const char* kSharedMemory = "XeSharedMemory";
inline constexpr const char* kSystemConstants = "XeSystemConstants";
inline constexpr const char* kFloatConstants = "XeFloatConstants";
inline constexpr const char* kBoolLoopConstants = "XeBoolLoopConstants";
inline constexpr const char* kFetchConstants = "XeFetchConstants";
inline constexpr const char* kPreviousFloatConstants = "XeFloatConstantsPrevious";
inline constexpr const char* kMotionConstants = "XeMotionConstants";
}  // namespace shader_block

struct SignatureStage {
  Diligent::SHADER_TYPE type;
  uint32_t translatorSet;  // Where the translator puts the stage's textures and samplers.
  std::string_view prefix;
  uint32_t textureCount;
  uint32_t samplerCount;

  [[nodiscard]] std::string TextureName(size_t place) const {
    return std::string(prefix) + 't' + std::to_string(place);
  }
  [[nodiscard]] std::string SamplerName(size_t place) const {
    return std::string(prefix) + 's' + std::to_string(place);
  }
};

// Vertex, then pixel.
inline constexpr std::array<SignatureStage, 2> kSignatureStages{{
    {Diligent::SHADER_TYPE_VERTEX, rex::graphics::SpirvShaderTranslator::kVertexTextureSet, "xe_vs_", 8, 8},
    {Diligent::SHADER_TYPE_PIXEL, rex::graphics::SpirvShaderTranslator::kPixelTextureSet, "xe_ps_", 32, 16},
}};

[[nodiscard]] constexpr const SignatureStage& SignatureStageOf(rex::graphics::xenos::ShaderType type) {
  return kSignatureStages[type == rex::graphics::xenos::ShaderType::Vertex ? 0 : 1];
}

// Null on failure. Its static variables are left for the caller to set.
[[nodiscard]] Diligent::RefCntAutoPtr<Diligent::IPipelineResourceSignature> CreateGameSignature(
    Diligent::IRenderDevice* device, Diligent::SHADER_RESOURCE_VARIABLE_TYPE textureVariableType);

// False for a shader that kept the translator's names for its textures, having too many. Null fits.
[[nodiscard]] bool FitsGameSignature(const Diligent::IShader* shader);

}  // namespace lumabridge
