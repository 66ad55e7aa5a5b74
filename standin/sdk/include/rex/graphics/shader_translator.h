// Translates analysed guest shaders to SPIR-V.
//
//   set 0   XeSharedMemory: guest memory, from which vertex shaders pull their vertices
//   set 1   XeSystemConstants, XeFloatConstants, XeBoolLoopConstants, XeFetchConstants
//   set 2   a vertex shader's texture bindings, then its sampler bindings, in the order of its analysis
//   set 3   the same for a pixel shader
#pragma once

#include <rex/graphics/shader.h>
#include <rex/graphics/shader_modification.h>

#include <array>
#include <cstdint>
#include <optional>

namespace rex::graphics {

class SpirvShaderTranslator {
 public:
  static constexpr uint32_t kSpirv10 = 0x10000;
  static constexpr uint32_t kSpirv13 = 0x10300;
  static constexpr uint32_t kSpirv15 = 0x10500;
  static constexpr uint32_t kVertexTextureSet = 2;
  static constexpr uint32_t kPixelTextureSet = 3;

  /// What the host can do; by default, nothing beyond the least.
  struct Features {
    uint32_t spirvVersion = kSpirv10;
    uint32_t maxStorageBufferRange = 0x8000000;
    bool fullDrawIndexUint32 = false;     ///< Without it the vertex shader reads 32-bit indices itself.
    bool imageViewFormatSwizzle = false;  ///< Without it the shader swizzles what it fetches.
    bool sampleRateShading = false;       ///< Without it there is no alpha to coverage.
  };

  explicit SpirvShaderTranslator(const Features& features) : features_(features) {}

  /// Builds the draw's resolution scale into every translation.
  void SetResolutionScale(float x, float y) { builtInScale_ = {x, y}; }
  /// Has translations read the scale from the system constants instead.
  void ReadScaleFromConstants() { builtInScale_.reset(); }

  [[nodiscard]] VertexModification GetDefaultVertexShaderModification(uint32_t dynamicRegisterCount,
                                                                      HostVertexShaderType hostType) const {
    return VertexModification{.dynamicRegisterCount = dynamicRegisterCount, .hostType = hostType};
  }
  [[nodiscard]] PixelModification GetDefaultPixelShaderModification(uint32_t dynamicRegisterCount) const {
    return {.dynamicRegisterCount = dynamicRegisterCount};
  }

  /// False, with the translation's error set, for an instruction or a modification that is not understood.
  [[nodiscard]] bool TranslateAnalyzedShader(SpirvShader::SpirvTranslation& translation) const;

 private:
  Features features_;
  std::optional<std::array<float, 2>> builtInScale_ = std::array{1.0f, 1.0f};
};

}  // namespace rex::graphics
