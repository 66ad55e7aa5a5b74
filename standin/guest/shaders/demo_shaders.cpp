#include "standin/guest/shaders/demo_shaders.h"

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

constexpr std::array<float, 4> kVignetteLiterals[] = {{0.5f, 1.06f, 0.8f, 0}};

constexpr ShaderSource kVignettePixelShader{ShaderType::Pixel, R"(
  add r2.xy, r0, -c16.x
  mul r2.xy, r2, r2
  add r2.x, r2.x, r2.y
  mad_sat r2.x, -r2.x, c16.z, c16.y
  tfetch2d r0, r0.xy, tf0
  mul r0.xyz, r0, r2.x
  mul oC0, r0, r1
)",
                                            kVignetteLiterals};

constexpr ShaderSource kMeshVertexShader{ShaderType::Vertex, R"(
  vfetch r1.xyz1, r0.x, vf95, float3, stride=9
  vfetch_mini r2.xyz0, float3, offset=3
  vfetch_mini r3.xy00, float2, offset=6
  vfetch_mini r4, byte4, offset=8
  dp4 oPos.x, r1, c0
  dp4 oPos.y, r1, c1
  dp4 oPos.z, r1, c2
  dp4 oPos.w, r1, c3
  mov o0, r3
  mov o1, r4
  dp4 r3.x, r1, c4          ; the position on the stage
  dp4 r3.y, r1, c5
  dp4 r3.z, r1, c6
  mov o2, r3
  dp3 r3.x, r2, c4          ; and the normal there
  dp3 r3.y, r2, c5
  dp3 r3.z, r2, c6
  mov o3, r3
)"};

constexpr std::array<float, 4> kLitLiterals[] = {
    {60, -57.5f, 4, 1},              // c16: the cones' edge as a scale and an offset of the cosine; their strength
    {-0.35f, 0.5f, -0.79f, 0.004f},  // c17: towards the front light; how fast it fades upstage
    {0.8f, 0.66f, 0.64f, 0.85f},     // c18: its colour; its share at the edge of the stage
    {0.07f, 0.05f, 0.16f, 0},        // c19: the ambient light
    {1.6f, 0.08f, 0.7f, 0},          // c20: the backlight from the left
    {0.05f, 0.9f, 1.7f, 0},          // c21: and from the right
};

constexpr ShaderSource kLitPixelShader{ShaderType::Pixel, R"(
  tfetch2d r0, r0.xy, tf0
  mul r0, r0, r1
  add r4, c0, -r2.x         ; the four spotlights at once: r4 to r6 lead to them
  add r5, c1, -r2.y
  add r6, c2, -r2.z
  mul r7, r4, r4
  mad r7, r5, r5, r7
  mad r7, r6, r6, r7
  rsq r7.x, r7.x
  rsq r7.y, r7.y
  rsq r7.z, r7.z
  rsq r7.w, r7.w
  mul r8, r4, c3            ; how far within each cone
  mad r8, r5, c4, r8
  mad r8, r6, c5, r8
  mul r8, r8, r7
  mad_sat r8, r8, c16.x, c16.y
  mul r4, r4, r3.x          ; how squarely lit
  mad r4, r5, r3.y, r4
  mad r4, r6, r3.z, r4
  mul_sat r4, r4, r7
  mul r8, r8, r8
  mul r8, r8, r4
  dp4 r4.x, r8, c6
  dp4 r4.y, r8, c7
  dp4 r4.z, r8, c8
  mad r4.xyz, r4, c16.z, c19
  dp3_sat r5.x, r3, c17     ; the front light
  mad_sat r5.y, -r2.z, c17.w, c18.w
  mul r5.x, r5.x, r5.y
  mad r4.xyz, c18, r5.x, r4
  mul r5.xyz, r0, r0        ; light adds up in linear colour
  mul r4.xyz, r4, r5
  cndge r6.xyz, r3.x, c21, c20
  add_sat r6.w, r3.z, c16.w ; the backlight catches what turns away to the sides
  mul r6.w, r6.w, |r3.x|
  mul r6.w, r6.w, r6.w
  mul r6.w, r6.w, c9.x
  mad r4.xyz, r6, r6.w, r4
  add r4.xyz, r4, -r5       ; without alpha it shines by itself
  mad_sat r4.xyz, r4, r0.w, r5
  sqrt r0.x, r4.x
  sqrt r0.y, r4.y
  sqrt r0.z, r4.z
  mov r0.w, c16.w
  mov oC0, r0
)",
                                       kLitLiterals};

constexpr std::array<float, 4> kVideoWallLiterals[] = {
    {0.5f, 0.55f, 0.021f, 1},    // c16: a half; the rings' frequency; how fast their colour changes; one
    {0.2f, 0.8f, -3.4f, 1.25f},  // c17: the rings' depth and mean; a diode's falloff and its peak
    {-1.7f, -2.6f, 1.1f, 0},     // c18: the colour's change outwards
    {1.75f, 1.05f, 0.15f, 0},    // c19: the colour in the middle
    {0.16f, 0.07f, 0, 0},        // c20: the least of each channel
    {1.3f, 0.8f, 0.62f, 0},      // c21: and the most
};

constexpr ShaderSource kVideoWallPixelShader{ShaderType::Pixel, R"(
  floor r2.xy, r0           ; the diode's distance from the centre
  add r2.xy, r2, -c9
  mul r2.xy, r2, r2
  add r2.x, r2.x, r2.y
  sqrt r2.x, r2.x
  mad r2.y, r2.x, c16.y, -c9.z
  sin r2.y, r2.y
  mad r2.y, r2.y, c17.x, c17.y
  mul r2.x, r2.x, c16.z
  mad r3.xyz, r2.x, c18, c19
  max r3.xyz, r3, c20
  min r3.xyz, r3, c21
  frc r0.xy, r0             ; each diode is a round dot
  add r0.xy, r0, -c16.x
  mul r0.xy, r0, r0
  add r0.x, r0.x, r0.y
  mad_sat r0.x, r0.x, c17.z, c17.w
  mul r0.x, r0.x, r2.y
  mul r0.x, r0.x, c9.w
  mul r1.xyz, r3, r0.x
  mov oC0, r1
)",
                                             kVideoWallLiterals};

std::span<const ShaderSource* const> ArchivedShaders() {
  static constexpr std::array kShaders{&kSpriteVertexShader, &kSpritePixelShader, &kVignettePixelShader,
                                       &kMeshVertexShader,   &kLitPixelShader,    &kVideoWallPixelShader};
  return kShaders;
}

}  // namespace guest
