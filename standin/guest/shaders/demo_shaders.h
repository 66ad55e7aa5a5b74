// The demo title's shaders. As in the real game they are in its archive too, where pipeline lists find them.
#pragma once

#include <rex/graphics/shader_assembler.h>

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace guest {

struct ShaderSource {
  rex::graphics::xenos::ShaderType type;
  std::string_view text;
  std::span<const std::array<float, 4>> literals = {};  // Its constants from kFirstLiteral on.

  [[nodiscard]] std::vector<uint32_t> Microcode() const { return rex::graphics::Assemble(type, text); }
};

inline constexpr uint32_t kFirstLiteral = 16;
// Vertex constants, each the rows of a matrix.
inline constexpr uint32_t kToClipConstants = 0, kPlacementConstants = 4;
// Pixel constants.
inline constexpr uint32_t kSpotlightConstants = 0, kMaterialConstant = 9;

// Vertices in vf95 are a float3 position, float2 texture coordinates and a byte4 colour.
extern const ShaderSource kSpriteVertexShader;
// The texture at tf0 times the vertices' colour.
extern const ShaderSource kSpritePixelShader;
// The same, darker towards the texture's corners.
extern const ShaderSource kVignettePixelShader;

// Vertices in vf95 are a float3 position, a float3 normal, float2 texture coordinates and a byte4 colour.
extern const ShaderSource kMeshVertexShader;
// The spotlights are nine constants, a light in each component: its position, the direction from its target to it,
// and its linear colour. The material's x is the strength of the backlight.
extern const ShaderSource kLitPixelShader;
// Rings that spread over a wall of diodes. The material is their centre, their phase and their brightness.
extern const ShaderSource kVideoWallPixelShader;

// Every shader above.
[[nodiscard]] std::span<const ShaderSource* const> ArchivedShaders();

}  // namespace guest
