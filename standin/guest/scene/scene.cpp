/*
 * Draws and presents whole frames. A concert frame takes two passes over the same surfaces: the
 * venue is drawn and copied to a texture, then that picture is drawn back with the highway and
 * score on top and copied to the front buffer. One Moment, derived from the game's world, times
 * every part of it.
 */
#include "standin/guest/scene/scene.h"

#include "standin/guest/game/stage.h"
#include "standin/guest/scene/highway.h"

namespace guest::scene {
namespace {

constexpr d3d::SurfaceDesc kScreen{.width = 1280, .height = 720};
constexpr d3d::TextureDesc kScreenTexture{.width = kScreen.width, .height = kScreen.height};
constexpr Color kPlain = Rgb(0x336699), kDarkHall = Rgb(0x08061A);
constexpr float kFullyLit = 0.33f;  // The lights fade in this far in a third of a second, and never quite reach 1.

// Where the game's copy of the finished stage returns to. The renderer ends the main view there.
constexpr uint32_t kSceneResolveSite = 0x8260C9D4;

Moment Now(const game::World& world) {
  constexpr float kFramesASecond = 60, kAspect = 16.0f / 9;
  // The horizontal scale that 16:9 would have, to be compared with the game's own. At 32:9 the
  // latter is half as large, so the widening is 2. For the beat, 120 lit frames are two seconds,
  // or 5 beats.
  const float unwidened = 1 / (std::tan(world.view[game::view::kFieldOfView] / 2) * kAspect);
  return {.beat = world.lights[game::lights::kFramesLit] / kFramesASecond * Moment::kBeatsASecond,
          .widening = unwidened / world.view[game::view::kProjectionX]};
}

}  // namespace

// The painter must be declared before the venue, whose initializer reads `painter.art`.
Scene::Concert::Concert(d3d::Device& device) : painter(device), picture(d3d::CreateTexture(kScreenTexture)) {}

Scene::Scene(PPCContext& ctx, uint8_t* base)
    : device_(ctx, base, d3d::CreateDevice()),
      color_(d3d::CreateRenderTarget(kScreen)),
      depth_(d3d::CreateDepthStencil(
          {.width = kScreen.width, .height = kScreen.height, .edramBase = d3d::EdramTiles(kScreen)})),
      frontBuffer_(d3d::CreateTexture(kScreenTexture)) {}

void Scene::DrawConcert(const game::World& world) {
  // Built on the first concert frame and kept, so plain frames do not need it.
  if (!concert_) concert_.emplace(device_);
  auto& [painter, venue, picture] = *concert_;
  const Moment moment = Now(world);

  BeginFrame(kDarkHall);
  venue.Draw(painter, world.view, moment);
  // The stage must be copied before DrawPicture, which overwrites the surface with it.
  device_.Resolve({.destination = picture, .callSite = kSceneResolveSite});

  painter.DrawPicture(picture, Saturate(world.lights[game::lights::kBrightness] / kFullyLit));
  DrawHighway(painter, world.highway, moment);
  DrawScore(painter, moment);
  device_.Resolve({.destination = frontBuffer_});
  device_.Present(frontBuffer_);
}

void Scene::DrawPlain() {
  BeginFrame(kPlain);
  // Passes the same call site as the concert's stage copy, so either kind of frame marks the end
  // of the main view.
  device_.Resolve({.destination = frontBuffer_, .callSite = kSceneResolveSite});
  device_.Present(frontBuffer_);
}

void Scene::BeginFrame(Color background) {
  device_.SetRenderTarget(0, color_);
  device_.SetDepthStencilSurface(depth_);
  device_.Clear({.color = {background.r, background.g, background.b, background.a}});
}

}  // namespace guest::scene
