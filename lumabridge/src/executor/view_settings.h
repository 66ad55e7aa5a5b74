#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lumabridge/src/executor/settings.h"

// The start-up decisions about the main 3D view, from the flags and from what the passes could set up. Each builds on
// those above it, all on DecideScales, and each logs what it chose.
namespace lumabridge::renderer {

// A value of lumabridge_antialiasing that names an upscaler.
struct UpscalerMode {
  std::string_view flagValue;
  uint8_t quality = 0;  // From 0, the render resolution, to 4, the smallest input.
  bool fsr = false;     // FSR 3.1; otherwise DLSS.

  [[nodiscard]] std::string_view ProviderName() const { return fsr ? "FSR 3.1" : "DLSS"; }
};

// How the upscaler's set-up went.
struct UpscalerStatus {
  bool ready = false;
  std::string name;  // Of its mode, for the log.
  Extent input;
};

[[nodiscard]] const UpscalerMode* FindUpscalerMode(std::string_view flagValue);

// Returns whether DLSS is to evaluate one frame late (D164). Where the upscaler stays off, SMAA takes its place.
bool DecideUpscaler(Settings& settings, const UpscalerMode& mode, const UpscalerStatus& status);

// Whether the view is drawn smaller and scaled up on its own (D174).
void DecideSceneScale(Settings& settings, std::string_view upscalerName, std::string_view filterName);

// For a quality other than off. `setUp` runs only when the view can be found.
void DecideAmbientOcclusion(Settings& settings, const std::function<bool()>& setUp);

void DecideMipBias(Settings& settings);

// `load` runs only when frame generation is asked for and has an upscaler to work from.
void DecideFrameGeneration(Settings& settings, const std::function<bool()>& load);

}  // namespace lumabridge::renderer
