#include "standin/sdk/graphics/glsl_compiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <mutex>
#include <stdexcept>

namespace rex::graphics {
namespace {

constexpr int kVulkanDialect = 100;

glslang::EShTargetClientVersion VulkanVersionFor(uint32_t spirvVersion) {
  if (spirvVersion >= glslang::EShTargetSpv_1_5) return glslang::EShTargetVulkan_1_2;
  return spirvVersion >= glslang::EShTargetSpv_1_3 ? glslang::EShTargetVulkan_1_1 : glslang::EShTargetVulkan_1_0;
}

EShLanguage LanguageOf(ShaderStage stage) {
  return stage == ShaderStage::Vertex ? EShLangVertex : stage == ShaderStage::Pixel ? EShLangFragment : EShLangCompute;
}

}  // namespace

std::vector<uint32_t> CompileOwnGlsl(const std::string& text, ShaderStage stage, uint32_t spirvVersion) {
  static std::once_flag started;
  std::call_once(started, glslang::InitializeProcess);

  const EShLanguage language = LanguageOf(stage);
  const auto rules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
  const char* source = text.c_str();
  glslang::TShader shader(language);
  shader.setStrings(&source, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, kVulkanDialect);
  shader.setEnvClient(glslang::EShClientVulkan, VulkanVersionFor(spirvVersion));
  shader.setEnvTarget(glslang::EShTargetSpv, static_cast<glslang::EShTargetLanguageVersion>(spirvVersion));
  if (!shader.parse(GetDefaultResources(), kGlslVersion, false, rules)) throw std::logic_error(shader.getInfoLog());

  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(rules)) throw std::logic_error(program.getInfoLog());
  std::vector<uint32_t> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words);
  return words;
}

}  // namespace rex::graphics
