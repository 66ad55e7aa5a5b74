#include "standin/guest/shaders/demo_shaders.h"

#include <array>

namespace guest {

using rex::graphics::xenos::ShaderType;

constexpr ShaderSource kSpriteVertexShader{ShaderType::Vertex, R"(
  vfetch r1.xyz1, r0.x, vf95, float3, stride=6
  vfetch_mini r2.xy00, float2, offset=3
  vfetch_mini r3, byte4, offset=5
  dp4 oPos.x, r1, c0
  dp4 oPos.y, r1, c1
  dp4 oPos.z, r1, c2
  dp4 oPos.w, r1, c3
  mov o0, r2
  mov o1, r3
)"};

constexpr ShaderSource kSpritePixelShader{ShaderType::Pixel, R"(
  tfetch2d r0, r0.xy, tf0
  mul oC0, r0, r1
)"};

std::span<const ShaderSource* const> ArchivedShaders() {
  static constexpr std::array kShaders{&kSpriteVertexShader, &kSpritePixelShader};
  return kShaders;
}

}  // namespace guest
