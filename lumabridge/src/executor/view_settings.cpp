/*
 * Turns flags, the game's profile and the results of the passes' set-up into the settings of the
 * main 3D view. The functions fill one Settings object in turn, and DecideUpscaler has to come
 * before the scene scale, the mip bias and frame generation, which test the view.upscaler it sets.
 * A feature that needs the view asks ViewCanBeFound first and calls RequireView once it is going
 * ahead, which turns on the search among the draws where hooks do not mark the view. The upscaler
 * and the scene scale both shrink the view through DrawViewAt, and the first excludes the second.
 */
#include "lumabridge/src/executor/view_settings.h"

#include <rex/logging.h>

#include <algorithm>
#include <cmath>

#include "lumabridge/src/flags.h"

namespace lumabridge::renderer {
namespace {

// FindUpscalerMode hands out pointers into this table, which lives as long as the program. The
// flag values have to match what the user writes exactly, and each provider runs through qualities
// 0 to 4.
constexpr UpscalerMode kUpscalerModes[] = {
    {"dlaa", 0, false},
    {"dlss_quality", 1, false},
    {"dlss_balanced", 2, false},
    {"dlss_performance", 3, false},
    {"dlss_ultra_performance", 4, false},
    {"fsr_native", 0, true},
    {"fsr_quality", 1, true},
    {"fsr_balanced", 2, true},
    {"fsr_performance", 3, true},
    {"fsr_ultra_performance", 4, true},
};

constexpr double kLowestSceneScale = 0.125;
// Fractions from here up count as the full resolution, so a value such as 0.9995 does not set up a
// second set of targets for no visible gain.
constexpr double kFullSceneScale = 0.999;
// In mip levels, and the limit in both directions.
constexpr float kLargestMipBias = 4;

constexpr std::string_view kNoViews = "the game marks no views and its profile names no upscale point (D119)";

// An explicit `hooks` or `auto` overrides the profile. Any other text, a misspelt word included,
// leaves the choice to it.
bool ViewsFromHooks(const Profile& profile) {
  const std::string& views = REX_FLAG(lumabridge_views);
  return views == "hooks" || (views != "auto" && profile.views_from_hooks);
}

// With `auto` and a profile whose upscale_resolve_caller is 0 there is nothing to find the view
// by, and the features that need it stay off.
bool ViewCanBeFound(const Profile& profile) { return ViewsFromHooks(profile) || profile.upscale_resolve_caller != 0; }

// A feature needs the view: unless the game's hooks mark it, it is looked for among the draws.
void RequireView(Settings& settings) {
  // Several features may call this in one start-up, and repeating it changes nothing. A view
  // marked by hooks returns here, so this function does not let it span two frames.
  if (ViewsFromHooks(*settings.profile)) return;
  settings.view.foundFromDraws = true;
  settings.view.maySpanTwoFrames = settings.profile->view_pause_caller != 0;
}

void DrawViewAt(Settings& settings, Extent size) {
  settings.view.ownScale = true;
  // The scale is host pixels per guest pixel of the output, for each axis on its own: a view of
  // 960x540 for a 1280x720 output gives 0.75x0.75. The lower bound of 1 avoids a division by zero
  // when the profile has no output size.
  settings.scales.reduced = {
      static_cast<float>(static_cast<double>(size.width) / std::max(settings.profile->output_width, 1u)),
      static_cast<float>(static_cast<double>(size.height) / std::max(settings.profile->output_height, 1u))};
}

bool DecideLateEvaluation(const Settings& settings, const UpscalerMode& mode, const UpscalerStatus& status) {
  if (!REX_FLAG(lumabridge_upscale_late)) return false;
  // An input of the render size means DLAA, which does not qualify. The frame generation flag is
  // read directly because DecideFrameGeneration depends on the upscaler and so has not filled in
  // its setting yet.
  const bool late =
      !mode.fsr && status.ready && status.input != settings.RenderSize() && !REX_FLAG(lumabridge_frame_generation);
  rex::LogInfo("[lumabridge] lumabridge_upscale_late: {} (D164)",
               late ? "DLSS's evaluation one frame late, first thing in the next frame"
                    : "not applied: it needs a DLSS mode that upscales (not DLAA), without frame generation");
  return late;
}

// Reads the view's settings back for the message, so it has to run after DrawViewAt and the motion
// choices. An input smaller than the render size shows as ownScale, and the other two texts are
// for the modes at the render resolution.
void LogUpscaler(const Settings& settings, const UpscalerMode& mode, const UpscalerStatus& status) {
  const ViewSettings& view = settings.view;
  const Extent size = settings.RenderSize();
  const std::string result =
      view.ownScale ? fmt::format(
                          "{} (experimental, D53): the 3D view drawn at {}x{} (scale {:.3f}x{:.3f}), upscaled to "
                          "{}x{} by {}",
                          status.name, status.input.width, status.input.height, settings.scales.reduced.x,
                          settings.scales.reduced.y, size.width, size.height, mode.ProviderName())
      : mode.fsr ? "FSR 3.1 Native AA (AMD FSR 3.1 at the render resolution)"
                 : "DLAA (NVIDIA DLSS at the render resolution)";
  const char* motion =
      view.objectMotion ? ", with the motion of objects that move on their own" : ", with the camera's motion only";
  const char* camera = view.foundFromDraws
                           ? "; the main 3D view and the camera's motion found from the draws (D118, D119)"
                       : view.cameraVote ? "; the camera's motion from a vote of the main view's draws (D118)"
                                         : "";
  rex::LogInfo("[lumabridge] antialiasing: {}{}{}", result, motion, camera);

  if (view.jitterAfterUpscale) {
    rex::LogInfo(
        "[lumabridge] {}: after the upscale point, a perspective draw of the output's size that tests depth against "
        "the main 3D view's depth gets the view's jitter (D161)",
        status.name);
  }
}

void LogTwoFrameView(const Settings& settings, const UpscalerMode& mode, const UpscalerStatus& status) {
  const Profile& profile = *settings.profile;
  // An outer caller of 0 means that the profile does not tell the copies apart, and the message
  // then names the next copy of that size instead of an address.
  const std::string end = profile.upscale_resolve_outer_caller != 0
                              ? fmt::format("at the copy from {:#x}", profile.upscale_resolve_outer_caller)
                              : "at the next copy of that size through it";
  rex::LogInfo(
      "[lumabridge] {}: the main 3D view may span two frames (D159): the copy of the output's size returning to {:#x} "
      "from {:#x} pauses it, without {}, and the rest of that frame is drawn at the render scale; the next frame takes "
      "the view up with the same jitter{}, and {} runs once a pair, {}; its history, the draws' matching (D48) and the "
      "camera vote (D118) go from pair to pair; a frame the game draws whole is one view, as before",
      status.name, profile.upscale_resolve_caller, profile.view_pause_caller, mode.ProviderName(),
      settings.view.ownScale ? " and the reduced targets" : "", mode.ProviderName(), end);
}

void ScaleView(Settings& settings, double fraction, std::string_view filterName) {
  // Each side is rounded by itself and kept at 1 or more. At 0.67, 1920x1080 becomes 1286x724, so
  // for a 1280x720 output the two scales differ slightly: about 1.005 and 1.006.
  const auto reduce = [&](uint32_t side) { return static_cast<uint32_t>(std::max(1L, std::lround(side * fraction))); };
  const Extent full = settings.RenderSize();
  const Extent size{reduce(full.width), reduce(full.height)};
  settings.view.scaled = true;
  // Has to come before the message, which reads foundFromDraws and maySpanTwoFrames to say where
  // the view ends.
  RequireView(settings);
  DrawViewAt(settings, size);

  const std::string place = settings.view.foundFromDraws
                                ? fmt::format("at the copy from {:#x} (the view found from the draws, D119{})",
                                              settings.profile->upscale_resolve_caller,
                                              settings.view.maySpanTwoFrames ? ", over two frames: D159" : "")
                                : "at the view's end (the game's view hooks)";
  rex::LogInfo(
      "[lumabridge] the main 3D view drawn at {}x{} ({:.0f} % of the render resolution, scale {:.3f}x{:.3f}; "
      "lumabridge_scene_scale, D174), scaled up to {}x{} by {} {}; the HUD and the game's effects at {}x{}",
      size.width, size.height, fraction * 100, settings.scales.reduced.x, settings.scales.reduced.y, full.width,
      full.height, filterName, place, full.width, full.height);
}

}  // namespace

// Null for a value that names no upscaler, such as smaa, fxaa or off. The comparison is exact,
// including case.
const UpscalerMode* FindUpscalerMode(std::string_view flagValue) {
  const auto* mode = std::ranges::find(kUpscalerModes, flagValue, &UpscalerMode::flagValue);
  return mode != std::end(kUpscalerModes) ? mode : nullptr;
}

// The upscaler counts as on only if its set-up succeeded and the view can be located. When either
// fails, the result is false and the view's settings stay without motion, jitter or a scale of
// their own.
bool DecideUpscaler(Settings& settings, const UpscalerMode& mode, const UpscalerStatus& status) {
  const bool late = DecideLateEvaluation(settings, mode, status);

  ViewSettings& view = settings.view;
  view.upscaler = status.ready && ViewCanBeFound(*settings.profile);
  if (!view.upscaler) {
    // Set up but without a view to work on: this extra warning gives the reason, which the line
    // below does not.
    if (status.ready) rex::LogWarning("[lumabridge] {}: {}: SMAA instead", status.name, kNoViews);
    rex::LogInfo("[lumabridge] antialiasing: {} not available, SMAA instead", mode.ProviderName());
    return false;
  }

  // Must precede the camera vote's line, which reads the foundFromDraws that this may set.
  RequireView(settings);
  view.objectMotion = REX_FLAG(lumabridge_object_motion);
  // A view found from the draws has no other source for the camera's motion.
  view.cameraVote = REX_FLAG(lumabridge_camera_vote) || view.foundFromDraws;
  view.jitterAfterUpscale = settings.profile->jitter_after_upscale;
  // At equal sizes the view stays in the ordinary targets and no reduced ones are asked for.
  if (status.input != settings.RenderSize()) DrawViewAt(settings, status.input);

  LogUpscaler(settings, mode, status);
  if (view.maySpanTwoFrames) LogTwoFrameView(settings, mode, status);
  return late;
}

void DecideSceneScale(Settings& settings, std::string_view upscalerName, std::string_view filterName) {
  const double fraction = REX_FLAG(lumabridge_scene_scale);
  // Written as a negated range so that a NaN is turned away along with 0, negative values and
  // anything from 0.999 up. None of these is logged, as they mean that no scaling was asked for.
  if (!(fraction > 0 && fraction < kFullSceneScale)) return;

  // An upscaler already sets the view's size, and a second fraction would contradict its input.
  // The remaining tests run from the settings to the profile, so the log names the first obstacle.
  if (settings.view.upscaler) {
    rex::LogInfo("[lumabridge] lumabridge_scene_scale ignored with {} (D174)", upscalerName);
  } else if (settings.renderScaleBelowOne) {
    rex::LogInfo(
        "[lumabridge] lumabridge_scene_scale ignored: the whole image is below the game's resolution already (D175)");
  } else if (!ViewCanBeFound(*settings.profile)) {
    rex::LogWarning("[lumabridge] lumabridge_scene_scale: {}: the 3D view at the render resolution", kNoViews);
  } else {
    // A request of 0.05 is drawn at 0.125.
    ScaleView(settings, std::max(fraction, kLowestSceneScale), filterName);
  }
}

void DecideAmbientOcclusion(Settings& settings, const std::function<bool()>& setUp) {
  if (!ViewCanBeFound(*settings.profile)) {
    rex::LogWarning("[lumabridge] lumabridge_ao: {}: off", kNoViews);
    return;
  }
  settings.view.ambientOcclusion = setUp();
  // The view is required only after a successful set-up, so a failed one does not start a search
  // among the draws that nothing uses.
  if (settings.view.ambientOcclusion) RequireView(settings);
}

void DecideMipBias(Settings& settings) {
  ViewSettings& view = settings.view;
  auto bias = static_cast<float>(REX_FLAG(lumabridge_texture_lod_bias));
  // The two biases add up: -0.5 and -1 give -1.5. If they cancel out, the function returns as if
  // neither were set.
  if (view.upscaler) bias += static_cast<float>(REX_FLAG(lumabridge_upscaler_lod_bias));
  if (bias == 0) return;

  if (!ViewCanBeFound(*settings.profile)) {
    rex::LogWarning("[lumabridge] the 3D view's mip bias: {}: none", kNoViews);
    return;
  }
  // Unlike std::clamp, these never let a NaN through to the samplers.
  view.mipBias = std::fmin(std::fmax(bias, -kLargestMipBias), kLargestMipBias);
  RequireView(settings);
  rex::LogInfo("[lumabridge] the main 3D view's textures with a mip bias of {:+.2f} (D178{}){}", view.mipBias,
               view.ownScale ? ", added to the reduced targets' own (D49)" : "",
               view.upscaler ? ", with the upscaler's" : "");
}

void DecideFrameGeneration(Settings& settings, const std::function<bool()>& load) {
  if (!REX_FLAG(lumabridge_frame_generation)) return;
  // Relies on DecideUpscaler having run. The load is skipped without an upscaler, so nothing is
  // set up that could not be used.
  if (!settings.view.upscaler) {
    rex::LogWarning("[lumabridge] frame generation needs DLSS or FSR 3.1 on (their 3D view and motion vectors): off");
    return;
  }
  settings.frameGeneration = load();
  if (settings.frameGeneration) {
    rex::LogInfo(
        "[lumabridge] frame generation: AMD FSR 3.1's, a frame between each two of the game's, with V-Sync (D123)");
  }
}

}  // namespace lumabridge::renderer
