/*
 * Turns the flags, the game's profile, the window and the device's texture limit into the scales
 * at which targets are created. DecideScales runs three steps in a fixed order: the render scale
 * fills all three entries of `scales`, the shadow scale may then replace its own, and the
 * profile's switches come last. The later steps read scales.main and renderScaleBelowOne, so they
 * must not be moved forward.
 */
#include "lumabridge/src/executor/settings.h"

#include <rex/logging.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "lumabridge/src/draw/pipelines/storage.h"
#include "lumabridge/src/flags.h"

namespace lumabridge::renderer {
namespace {

// Relative, so near matches are not widened: a 1366x768 window against a 16:9 game gives a ratio
// of 1.0005, well inside 0.01.
constexpr double kAspectTolerance = 0.01;
constexpr double kLowestRequestedScale = 0.25;
// The shadow scale leaves room on the device for a map of this size.
constexpr double kLargestShadowMap = 2048;

// Picks one scale for the height and multiplies it by the widening for the width. With widening
// allowed, a 1280x720 game in a 3440x1440 window has aspects 1.7778 and 2.3889, so widening is
// 1.34375 and the image 1720 wide. Both axes then fit at 2, and the render scale is 2.6875 x 2,
// which gives 3440x1440.
void DecideRenderScale(Settings& settings, Extent window, uint32_t maxTextureSize) {
  const double gameWidth = std::max(settings.profile->output_width, 1u);
  const double gameHeight = std::max(settings.profile->output_height, 1u);
  const double gameAspect = gameWidth / gameHeight;
  // A window of no height takes the game's aspect. `fitting` is then 0, and the clamp below lifts
  // the scale to `lowest`.
  const double windowAspect = window.height != 0 ? static_cast<double>(window.width) / window.height : gameAspect;
  const double aspect = REX_FLAG(lumabridge_aspect) > 0 ? REX_FLAG(lumabridge_aspect) : windowAspect;

  const bool widened = settings.profile->widen_cameras && REX_FLAG(lumabridge_fill_screen) &&
                       std::abs(aspect / gameAspect - 1) > kAspectTolerance;
  const double widening = widened ? aspect / gameAspect : 1;
  const double imageWidth = widened ? aspect * gameHeight : gameWidth;
  const double fitting = std::min(window.width / imageWidth, window.height / gameHeight);

  const bool requested = REX_FLAG(lumabridge_resolution_scale) > 0;
  const double longestSide = std::max(gameHeight, std::max(1.0, widening) * gameWidth);
  // An unknown limit of 0 makes the quotient 0, so the highest scale is 1. The longest side counts
  // the widening, as the width grows by it too.
  const double highest = std::max(1.0, maxTextureSize / longestSide);
  // Dividing by a widening below 1 keeps the narrower axis at the floor: at 0.75 the lowest fitted
  // scale is 1.3333, and the width gets 0.75 * 1.3333 = 1. The outer min keeps `lowest` from
  // passing `highest`, which std::clamp does not permit.
  const double lowest = std::min((requested ? kLowestRequestedScale : 1) / std::min(1.0, widening), highest);
  const double scale = std::clamp(requested ? REX_FLAG(lumabridge_resolution_scale) : fitting, lowest, highest);

  const Scale render{static_cast<float>(widening * scale), static_cast<float>(scale)};
  settings.scales = {.main = render, .reduced = render, .shadow = render};
  settings.renderScaleBelowOne = render.x < 1 || render.y < 1;

  const Extent size = settings.RenderSize();
  const std::string filling =
      widened ? fmt::format(", filling it: the game's cameras widened by {:.4f}", settings.CameraWidening()) : "";
  rex::LogInfo(
      "[lumabridge] render scale {:.4f} x {:.4f} ({}{}): the game's {}x{} rendered at {}x{}, for a {}x{} output",
      render.x, render.y, requested ? "lumabridge_resolution_scale" : "from the output", filling, gameWidth, gameHeight,
      size.width, size.height, window.width, window.height);
  if (settings.renderScaleBelowOne) {
    rex::LogInfo(
        "[lumabridge] the render scale is below 1 (D175): the targets of the game's {}x{} output at {}x{}, every "
        "smaller one at least at its own size (scale 1), the shadow maps at least at scale 1",
        settings.profile->output_width, settings.profile->output_height, size.width, size.height);
  }
}

void DecideShadowScale(Settings& settings, uint32_t maxTextureSize) {
  double scale = REX_FLAG(lumabridge_shadow_scale);
  if (settings.renderScaleBelowOne) scale = std::max(scale, 1.0);
  // A limit of 16384 allows a shadow scale of up to 8; an unknown limit allows 1.
  scale = std::min(scale, maxTextureSize != 0 ? maxTextureSize / kLargestShadowMap : 1);

  const Scale render = settings.scales.main;
  // The shadow scale counts only when it beats both axes of the render scale: against 2.6875 x 2,
  // a scale of 4 is in force and 2 is not. Otherwise shadow maps keep the render scale set before.
  settings.shadowScaleInForce = scale > std::max(render.x, render.y);
  if (!settings.shadowScaleInForce) return;

  settings.scales.shadow = {static_cast<float>(scale), static_cast<float>(scale)};
  const uint32_t side = HostExtent(1024, settings.scales.shadow.x);
  rex::LogInfo(
      "[lumabridge] shadow maps at scale {:.4f} (lumabridge_shadow_scale; the render scale is {:.4f} x {:.4f}): a "
      "1024x1024 map is {}x{} on the host",
      scale, render.x, render.y, side, side);
}

// Each switch needs the profile and its flag to agree, so a flag alone changes nothing for a game
// whose profile lacks it.
void DecideProfileSwitches(Settings& settings) {
  const Profile& profile = *settings.profile;
  settings.float7e3FullAlpha = profile.float_7e3_full_alpha && REX_FLAG(lumabridge_float_7e3_full_alpha);
  if (settings.float7e3FullAlpha) {
    rex::LogInfo("[lumabridge] resolves of 2_10_10_10_FLOAT targets keep their alpha at the host's precision (D137)");
  }

  settings.screenFractionsUnscaled = profile.unscaled_screen_fractions &&
                                     REX_FLAG(lumabridge_unscaled_screen_fractions) && settings.scales.main != Scale{};
  if (settings.screenFractionsUnscaled) {
    const uint32_t width = profile.output_width;
    const uint32_t height = profile.output_height;
    rex::LogInfo(
        "[lumabridge] reduced copies of the screen at the game's resolution (D127): the surfaces of the {}x{} output "
        "divided by a whole number ({}x{}, {}x{}...) and the textures resolved through them at scale 1",
        width, height, width / 2, height / 2, width / 4, height / 4);
  }
}

}  // namespace

Extent Settings::RenderSize() const {
  return {HostExtent(std::max(profile->output_width, 1u), scales.main.x),
          HostExtent(std::max(profile->output_height, 1u), scales.main.y)};
}

std::filesystem::path Settings::PipelineStorageFolder(uint32_t titleId) const {
  if (cacheRoot.empty() || !REX_FLAG(lumabridge_pipeline_storage)) return {};
  return StorageBase(cacheRoot, titleId);
}

void DecideScales(Settings& settings, Extent window, uint32_t maxTextureSize) {
  DecideRenderScale(settings, window, maxTextureSize);
  DecideShadowScale(settings, maxTextureSize);
  DecideProfileSwitches(settings);
}

}  // namespace lumabridge::renderer
