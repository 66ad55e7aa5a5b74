#pragma once

#include <rex/graphics/registers.h>
#include <rex/graphics/shader_translator.h>

#include <cstdint>

namespace lumabridge {

// The modifications that a draw's shaders are translated with.
struct ShaderKeys {
  uint64_t vertex = 0;
  uint64_t pixel = 0;  // 0 without a pixel shader.
};

// `pixelShader` is null for a draw without one.
[[nodiscard]] ShaderKeys ShaderKeysFor(const rex::graphics::SpirvShaderTranslator& translator,
                                       const rex::graphics::RegisterFile& registers,
                                       const rex::graphics::SpirvShader& vertexShader,
                                       const rex::graphics::SpirvShader* pixelShader,
                                       rex::graphics::HostVertexShaderType hostType);

// Whether the vertex translation outputs all that the pixel translation reads. Keys from a file need not.
[[nodiscard]] bool KeysLink(ShaderKeys keys);

}  // namespace lumabridge
