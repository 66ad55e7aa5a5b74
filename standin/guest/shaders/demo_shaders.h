// The demo title's shaders. As in the real game they are in its archive too, where pipeline lists find them.
#pragma once

#include <rex/graphics/shader_assembler.h>

#include <span>
#include <string_view>
#include <vector>

namespace guest {

struct ShaderSource {
  rex::graphics::xenos::ShaderType type;
  std::string_view text;

  [[nodiscard]] std::vector<uint32_t> Microcode() const { return rex::graphics::Assemble(type, text); }
};

// Vertices in vf95 are a float3 position, float2 texture coordinates and a byte4 colour; c0 to c3 are the matrix's
// rows.
extern const ShaderSource kSpriteVertexShader;
// The texture at tf0 times the vertices' colour.
extern const ShaderSource kSpritePixelShader;

// Every shader above.
[[nodiscard]] std::span<const ShaderSource* const> ArchivedShaders();

}  // namespace guest
