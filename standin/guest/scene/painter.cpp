/*
 * Turns meshes and sprite batches into device state and draw calls. BeginSolids sets the camera,
 * lights and opaque state on which the following mesh draws rely. Sprites carry their own camera
 * and are blended in the order of their adding, without writing depth, so they belong after the
 * solids they should hide behind. State stays on the device between calls, and a sprite draw
 * changes some of what BeginSolids set.
 */
#include "standin/guest/scene/painter.h"

#include "standin/guest/shaders/demo_shaders.h"

namespace guest::scene {
namespace {

namespace reg = rex::graphics::reg;
using d3d::Float4;
using d3d::xenos::BlendFactor;
using d3d::xenos::PrimitiveType;

d3d::Shader Load(const ShaderSource& source) {
  return d3d::CreateShader(source.Microcode(), {.firstLiteral = kFirstLiteral, .literals = source.literals});
}

// One quantity of all four lights in each constant.
std::array<Float4, 9> ToConstants(const Spotlights& lights) {
  std::array<Float4, 9> constants;
  for (size_t index = 0; index < lights.size(); ++index) {
    const auto& [position, target, color] = lights[index];
    // Points from the target back to the lamp, so the two must not coincide. The colours are
    // squared below, which turns a channel of 0.5 into 0.25 and leaves 0 and 1 as they are.
    const Vec back = Normalized(position - target);
    const float values[] = {position.x, position.y,        position.z,        back.x,           back.y,
                            back.z,     color.r * color.r, color.g * color.g, color.b * color.b};
    for (size_t row = 0; row < constants.size(); ++row) constants[row][index] = values[row];
  }
  return constants;
}

}  // namespace

void Sprites::Add(uint32_t cell, const std::array<Corner, 4>& corners) {
  for (const auto& [position, u, v, color] : corners) {
    // The cells lie side by side in the sheet: in a sheet of 8, the middle of cell 2 has a u of
    // 2.5 / 8 = 0.3125.
    vertices_.push_back(
        {position, (static_cast<float>(cell) + u) / static_cast<float>(sheet_.cells), v, color.Packed()});
  }
}

void Sprites::Add(uint32_t cell, Vec centre, Vec right, Vec up, Color color) {
  Add(cell, {{{centre - right + up, 0, 0, color},
              {centre + right + up, 1, 0, color},
              {centre + right - up, 1, 1, color},
              {centre - right - up, 0, 1, color}}});
}

void Sprites::AddFacing(uint32_t cell, Vec centre, float width, float height, Color color) {
  Add(cell, centre, camera_.right * (width / 2), camera_.up * (height / 2), color);
}

Painter::Painter(d3d::Device& device)
    : art(device),
      device_(device),
      meshShader_(Load(kMeshVertexShader)),
      litShader_(Load(kLitPixelShader)),
      wallShader_(Load(kVideoWallPixelShader)),
      spriteShader_(Load(kSpriteVertexShader)),
      tintShader_(Load(kSpritePixelShader)),
      vignetteShader_(Load(kVignettePixelShader)) {}

void Painter::BeginSolids(const Camera& camera, const Spotlights& lights) {
  // Kept for DrawMesh, which joins it to each mesh's placement.
  toClip_ = camera.toClip;
  device_.SetPixelConstants(kSpotlightConstants, ToConstants(lights));
  device_.SetDepth(/*test=*/true, /*write=*/true);
  device_.SetBlend(BlendFactor::One, BlendFactor::Zero);
  device_.SetState<reg::PA_SU_SC_MODE_CNTL>(reg::RasterControl{.cullBack = 1, .frontIsClockwise = 1});
}

void Painter::Draw(const Mesh& mesh, const Sheet& texture, const Matrix& placement, float rim) {
  device_.SetTexture(0, texture.texture);
  device_.SetPixelConstant(kMaterialConstant, {rim});
  DrawMesh(mesh, placement, litShader_);
}

void Painter::DrawVideoWall(const Mesh& mesh, Vec centre, const Moment& moment) {
  // One turn every two beats: beat 5 gives half a turn. Taking the fraction first keeps the angle
  // small however long the show runs.
  const float phase = 2 * kPi * Fraction(moment.beat / 2);
  device_.SetPixelConstant(kMaterialConstant, {centre.x, centre.y, phase, 0.8f + 0.2f * moment.Pulse()});
  DrawMesh(mesh, {}, wallShader_);
}

void Painter::DrawMesh(const Mesh& mesh, const Matrix& placement, d3d::Shader pixelShader) {
  device_.SetShaders(meshShader_, pixelShader);
  // The placement stands on the right, so it acts first and the camera after it. It is also passed
  // by itself, separate from the camera.
  device_.SetVertexConstants(kToClipConstants, (toClip_ * placement).rows);
  device_.SetVertexConstants(kPlacementConstants, placement.rows);
  device_.SetStreamSource(0, mesh.vertices);
  device_.SetIndices(mesh.indices);
  device_.DrawIndexedVertices(PrimitiveType::TriangleList, 0, 0, mesh.indexCount);
}

void Painter::Draw(const Sprites& sprites) {
  // The test stays as it was: on after BeginSolids, so solids hide sprites, and off after
  // DrawPicture, so overlays always show.
  device_.SetDepth(/*test=*/device_.State<reg::RB_DEPTHCONTROL>().depthEnable, /*write=*/false);
  // Colours are premultiplied: with an alpha of 0 the background stays whole and the sprite only
  // adds light, while an alpha of 1 replaces it.
  device_.SetBlend(BlendFactor::One, BlendFactor::OneMinusSourceAlpha);
  DrawSprites(sprites, tintShader_);
}

void Painter::DrawPicture(d3d::Texture picture, float brightness) {
  // In a flat view one unit wide and high, a sprite of size 1 reaches from edge to edge.
  Sprites screen({picture}, Camera::Flat(1, 1));
  screen.AddFacing(0, {}, 1, 1, kWhite.Shaded(brightness));
  device_.SetDepth(/*test=*/false, /*write=*/false);
  device_.SetBlend(BlendFactor::One, BlendFactor::Zero);
  DrawSprites(screen, vignetteShader_);
}

void Painter::DrawSprites(const Sprites& sprites, d3d::Shader pixelShader) {
  // Replaces the culling set by BeginSolids, which must therefore be called again before further
  // meshes.
  device_.SetState<reg::PA_SU_SC_MODE_CNTL>(reg::RasterControl{});
  device_.SetShaders(spriteShader_, pixelShader);
  device_.SetVertexConstants(kToClipConstants, sprites.camera_.toClip.rows);
  device_.SetTexture(0, sprites.sheet_.texture);
  device_.DrawInline(PrimitiveType::QuadList, sprites.vertices_);
}

}  // namespace guest::scene
