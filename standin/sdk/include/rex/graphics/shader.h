// A guest shader program, what its analysis found, and its translations to SPIR-V.
#pragma once

#include <rex/graphics/microcode.h>
#include <rex/graphics/registers.h>
#include <rex/graphics/xenos.h>

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace rex::graphics {

/// A fetch reads through two bindings, one for the texture's unsigned components and one for its signed ones.
struct TextureBinding {
  uint32_t fetchConstant = 0;
  xenos::Dimension dimension = xenos::Dimension::k2D;  ///< Never k1D. A 2D texture is bound as an array.
  bool isSigned = false;

  [[nodiscard]] static TextureBinding Of(const ucode::TextureFetchInstruction& fetch, bool isSigned);
  /// Its variable in a translation, such as "xe_texture3_2d_u".
  [[nodiscard]] std::string Name() const;
  bool operator==(const TextureBinding&) const = default;
};

struct SamplerBinding {
  uint32_t fetchConstant : 5 = 0;
  xenos::TextureFilter magFilter : 2 = {};
  xenos::TextureFilter minFilter : 2 = {};
  xenos::TextureFilter mipFilter : 2 = {};
  xenos::Anisotropy anisotropy : 3 = {};
  uint32_t unused14 : 18 = 0;

  [[nodiscard]] static SamplerBinding Of(const ucode::TextureFetchInstruction& fetch);
  /// Its variable in a translation, such as "xe_sampler3_fff" or "xe_sampler0_llp_a4".
  [[nodiscard]] std::string Name() const;
  [[nodiscard]] uint32_t Word() const { return std::bit_cast<uint32_t>(*this); }
  bool operator==(const SamplerBinding&) const = default;
};

/// The instructions of one exec, which run together or not at all.
struct ExecBlock {
  using Instruction =
      std::variant<ucode::AluInstruction, ucode::VertexFetchInstruction, ucode::TextureFetchInstruction>;

  ucode::ControlFlow control;
  std::vector<Instruction> instructions;
};

struct ShaderAnalysis {
  std::vector<ExecBlock> blocks;

  uint32_t registerBound = 0;  ///< One more than the highest register named.
  bool addressesRegistersDynamically = false;
  bool exportsToMemory = false;

  // Vertex shaders
  bool writesPosition = false;
  bool writesPointSize = false;
  uint32_t writtenInterpolators = 0;
  std::array<uint32_t, xenos::kVertexFetchCount / 32> vertexFetches{};  ///< One bit for each fetch constant.

  // Pixel shaders
  bool killsPixels = false;
  bool writesDepth = false;
  uint32_t writtenColorTargets = 0;

  /// One bit for each constant read; all of them after a relative read. A translation expects just these, packed.
  std::array<uint64_t, xenos::kFloatConstantsPerStage / 64> floatConstants{};
  uint32_t floatConstantCount = 0;

  uint32_t textureFetches = 0;  ///< One bit for each fetch constant.
  std::vector<TextureBinding> textureBindings;
  std::vector<SamplerBinding> samplerBindings;

  [[nodiscard]] bool UsesFloatConstant(uint32_t number) const {
    return (floatConstants[number / 64] >> (number % 64)) & 1;
  }
};

/// What a pixel shader takes from the rasterizer.
struct InterpolatorInputs {
  uint32_t mask = 0;
  std::optional<uint32_t> paramGen;  ///< The one that the pixel's position replaces; it is not in the mask.
};

class SpirvShader {
 public:
  /// Written by the one thread that translates it.
  class SpirvTranslation {
   public:
    SpirvTranslation(const SpirvShader& shader, uint64_t modification) : shader_(shader), modification_(modification) {}

    [[nodiscard]] const SpirvShader& Shader() const { return shader_; }
    [[nodiscard]] uint64_t Modification() const { return modification_; }
    /// Translated, and of use: a vertex shader that never exports a position is not.
    [[nodiscard]] bool IsValid() const { return valid_; }
    [[nodiscard]] std::span<const uint32_t> Spirv() const { return spirv_; }
    /// Why the translation failed.
    [[nodiscard]] const std::string& Error() const { return error_; }

   private:
    friend class SpirvShaderTranslator;

    const SpirvShader& shader_;
    uint64_t modification_;
    bool valid_ = false;
    std::vector<uint32_t> spirv_;
    std::string error_;
  };

  /// Copies the microcode, whose words are big-endian.
  SpirvShader(xenos::ShaderType type, uint64_t hash, std::span<const uint32_t> microcode);
  SpirvShader(const SpirvShader&) = delete;
  SpirvShader& operator=(const SpirvShader&) = delete;

  /// Must run before anything below is used. Throws a std::exception for a malformed program; one that reaches
  /// outside its own words says "access violation".
  void AnalyzeUcode();

  [[nodiscard]] xenos::ShaderType Type() const { return type_; }
  [[nodiscard]] uint64_t Hash() const { return hash_; }
  [[nodiscard]] const ShaderAnalysis& Analysis() const { return analysis_; }

  /// The registers that dynamic addressing can reach; 0 for a shader without it.
  [[nodiscard]] uint32_t GetDynamicRegisterCount(reg::ProgramControl control) const;
  [[nodiscard]] InterpolatorInputs GetInterpolatorInputs(reg::ProgramControl control, reg::ContextMisc misc) const;

  /// Whether the key is one that a draw with this shader can have; a key from a file may be anything.
  [[nodiscard]] bool AcceptsModification(uint64_t modification) const;
  /// The same object for the same modification, for as long as the shader lives. One thread at a time.
  [[nodiscard]] SpirvTranslation& GetOrCreateTranslation(uint64_t modification);

 private:
  xenos::ShaderType type_;
  uint64_t hash_;
  std::vector<uint32_t> words_;
  ShaderAnalysis analysis_;
  std::map<uint64_t, SpirvTranslation> translations_;
};

}  // namespace rex::graphics
