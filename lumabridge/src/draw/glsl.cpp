#include "lumabridge/src/draw/glsl.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <rex/logging.h>

#include <string>

namespace lumabridge {
namespace {

constexpr int kDefaultGlslVersion = 450;
constexpr int kVulkanDialectVersion = 100;
constexpr auto kRules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);

EShLanguage LanguageOf(GlslStage stage) {
  if (stage == GlslStage::kVertex) return EShLangVertex;
  return stage == GlslStage::kCompute ? EShLangCompute : EShLangFragment;
}

}  // namespace

std::vector<uint32_t> CompileGlsl(GlslStage stage, std::string_view text, const char* name) {
  [[maybe_unused]] static const bool initialized = glslang::InitializeProcess();

  const EShLanguage language = LanguageOf(stage);
  const std::string source(text);
  const char* strings[] = {source.c_str()};
  glslang::TShader shader(language);
  shader.setStrings(strings, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, kVulkanDialectVersion);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
  glslang::TShader::ForbidIncluder includer;
  if (!shader.parse(GetDefaultResources(), kDefaultGlslVersion, ENoProfile, false, false, kRules, includer)) {
    rex::LogError("[lumabridge] GLSL {}: {}", name, shader.getInfoLog());
    return {};
  }

  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(kRules)) {
    rex::LogError("[lumabridge] GLSL {} (link): {}", name, program.getInfoLog());
    return {};
  }
  std::vector<uint32_t> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words);
  return words;
}

}  // namespace lumabridge
