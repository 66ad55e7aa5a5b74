#include "standin/guest/scene.h"

namespace guest {
namespace {

constexpr d3d::SurfaceDesc kScreen{.width = 1280, .height = 720};
constexpr d3d::Float4 kBackground{0.2f, 0.4f, 0.6f, 1.0f};

// Where the game's copy of the finished scene returns to.
constexpr uint32_t kSceneResolveSite = 0x8260C9D4;

}  // namespace

Scene::Scene(PPCContext& ctx, uint8_t* base)
    : device_(ctx, base, d3d::CreateDevice()),
      color_(d3d::CreateRenderTarget(kScreen)),
      depth_(d3d::CreateDepthStencil(
          {.width = kScreen.width, .height = kScreen.height, .edramBase = d3d::EdramTiles(kScreen)})),
      frontBuffer_(d3d::CreateTexture({.width = kScreen.width, .height = kScreen.height})) {}

void Scene::Draw() {
  device_.SetRenderTarget(0, color_);
  device_.SetDepthStencilSurface(depth_);
  device_.Clear({.color = kBackground});
  // Unbinding a buffer stamps a fence into its header.
  device_.SetStreamSource(0, vertices_);
  device_.SetIndices(indices_);
  device_.SetStreamSource(0, {});
  device_.SetIndices({});
  device_.Resolve({.destination = frontBuffer_, .callSite = kSceneResolveSite});
  device_.Present(frontBuffer_);
}

}  // namespace guest
