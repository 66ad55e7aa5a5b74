/*
 * Turns the flags and the game's profile into initialised post-processing passes.
 * SetUpPostProcessing runs the steps in a fixed order, because later ones read what earlier ones
 * left in the settings: antialiasing asks whether an upscaler is on, and both it and window
 * scaling ask whether the 3D view is scaled. The filter flag is parsed once and shared by view and
 * window scaling.
 */
#include "lumabridge/src/executor/pass_setup.h"

#include <rex/logging.h>

#include <algorithm>

#include "lumabridge/src/executor/scene_upscaler.h"
#include "lumabridge/src/executor/view_settings.h"
#include "lumabridge/src/flags.h"

namespace lumabridge::renderer {
namespace {

constexpr int32_t kMostDenoisePasses = 4;
constexpr double kLeastDenoiseBlur = 0.05;
constexpr double kMostDenoiseBlur = 10;

float Sharpness() { return static_cast<float>(REX_FLAG(lumabridge_sharpness)); }

void SetUpViewScaling(Settings& settings, Host& host, Scaling::Filter filter) {
  // Takes the upscaler's name, so the upscaler has to be set up before this. The view's filter is
  // created only if the decision leaves the view scaled.
  DecideSceneScale(settings, host.post.upscaler.Name(), Scaling::FilterName(filter));
  if (settings.view.scaled) {
    host.post.viewScaling.Initialize(host.device.renderDevice, filter, Sharpness(), "the 3D view (D174)");
  }
}

AmbientOcclusion::Settings ReadAmbientOcclusionFlags(AmbientOcclusion::Quality quality, const Profile& profile) {
  const std::string& resolution = REX_FLAG(lumabridge_ao_resolution);
  // An unknown word only warns here; the comparison with "half" further down then makes it full
  // resolution.
  if (resolution != "half" && resolution != "full") {
    rex::LogWarning("[lumabridge] lumabridge_ao_resolution \"{}\" unknown: full", resolution);
  }
  const double radius = REX_FLAG(lumabridge_ao_radius);
  // A radius of 0 or less means the profile's own. The denoise values are clamped: 7 passes become
  // 4, and a blur of 0 becomes 0.05.
  return {.quality = quality,
          .radius = radius > 0 ? static_cast<float>(radius) : profile.ao_radius,
          .strength = static_cast<float>(REX_FLAG(lumabridge_ao_strength)),
          .brightFade = static_cast<float>(REX_FLAG(lumabridge_ao_bright)),
          .debug = REX_FLAG(lumabridge_ao_debug),
          .halfResolution = resolution == "half",
          .denoisePasses = std::clamp(REX_FLAG(lumabridge_ao_denoise), 0, kMostDenoisePasses),
          .denoiseBlur =
              static_cast<float>(std::clamp(REX_FLAG(lumabridge_ao_denoise_blur), kLeastDenoiseBlur, kMostDenoiseBlur)),
          .noiseMoves = REX_FLAG(lumabridge_ao_noise_moves),
          .spareTranslucent = REX_FLAG(lumabridge_ao_spare_translucent)};
}

void SetUpAmbientOcclusion(Settings& settings, Host& host) {
  const AmbientOcclusion::Quality quality = AmbientOcclusion::ParseQuality(REX_FLAG(lumabridge_ao));
  if (quality == AmbientOcclusion::Quality::kOff) return;
  const AmbientOcclusion::Settings wanted = ReadAmbientOcclusionFlags(quality, *settings.profile);
  // Initialisation is handed over as a callback, so DecideAmbientOcclusion determines whether it
  // runs. The lambda refers to locals and must not be kept after the call.
  DecideAmbientOcclusion(settings,
                         [&] { return host.post.ambientOcclusion.Initialize(host.device.renderDevice, wanted); });
}

// An upscaler takes the antialiasing's place, and SMAA that of an upscaler which is not available.
Antialiasing::Mode ChooseAntialiasing(const Settings& settings) {
  using enum Antialiasing::Mode;
  // Tested before the flag is read, so a running upscaler turns antialiasing off whatever the flag
  // says.
  if (settings.view.upscaler) return kOff;
  const std::string& word = REX_FLAG(lumabridge_antialiasing);
  // If the flag names an upscaler and this line is reached, that upscaler is not running, and SMAA
  // stands in for it.
  const Antialiasing::Mode mode = FindUpscalerMode(word) ? kSmaa : Antialiasing::ParseMode(word);
  // A scene resolve caller of 0 means that the profile names none, and then every mode but off is
  // refused.
  if (mode == kOff || settings.profile->scene_resolve_caller != 0) return mode;
  rex::LogInfo("[lumabridge] antialiasing: off, the game's profile names no scene resolve");
  return kOff;
}

void SetUpAntialiasing(Settings& settings, Host& host) {
  const Antialiasing::Mode mode = ChooseAntialiasing(settings);
  if (mode == Antialiasing::Mode::kOff) return;
  // The result is kept in the settings, since initialisation can fail.
  settings.antialiasing = host.post.sceneAntialiasing.Initialize(host.device.renderDevice, mode);

  const Profile& profile = *settings.profile;
  // The second instance is for a reduced view whose upscale and scene resolves have the same
  // caller. Initialize comes last in the condition, so nothing is created for other games.
  if (settings.view.scaled && settings.view.foundFromDraws &&
      profile.upscale_resolve_caller == profile.scene_resolve_caller &&
      host.post.reducedViewAntialiasing.Initialize(host.device.renderDevice, mode)) {
    rex::LogInfo("[lumabridge] antialiasing ({}) on the main 3D view's reduced image, before it is scaled up (D174)",
                 Antialiasing::ModeName(mode));
  }
}

// When the filter has served the 3D view, the finished image is not sharpened a second time.
void SetUpWindowScaling(const Settings& settings, Host& host, Scaling::Filter filter) {
  // A scaled view gets bilinear filtering with sharpness 0 here; otherwise the chosen filter and
  // the sharpness flag apply to the window.
  const bool plain = settings.view.scaled;
  host.post.windowScaling.Initialize(host.device.renderDevice, plain ? Scaling::Filter::kBilinear : filter,
                                     plain ? 0 : Sharpness(), "to the window");
}

}  // namespace

void SetUpPostProcessing(Settings& settings, Host& host) {
  const Scaling::Filter filter = Scaling::ParseFilter(REX_FLAG(lumabridge_scaling));
  SetUpUpscaler(settings, host);
  SetUpViewScaling(settings, host, filter);
  SetUpAmbientOcclusion(settings, host);
  DecideMipBias(settings);
  SetUpFrameGeneration(settings, host);
  SetUpAntialiasing(settings, host);
  SetUpWindowScaling(settings, host, filter);
}

}  // namespace lumabridge::renderer
