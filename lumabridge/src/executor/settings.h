#pragma once

#include <cstdint>
#include <filesystem>

#include "lumabridge/src/extent.h"
#include "lumabridge/src/profile.h"
#include "lumabridge/src/resources/scale.h"

namespace lumabridge::renderer {

// What is done to the game's main 3D view, and how the renderer knows where that view is.
struct ViewSettings {
  bool foundFromDraws = false;      // From the draws up to the upscale point, not from the game's hooks (D119).
  bool maySpanTwoFrames = false;    // D159.
  bool ownScale = false;            // Drawn into reduced targets (D53, D174).
  bool scaled = false;              // Scaled up by the 3D view's scaler (D174).
  bool upscaler = false;            // DLSS or FSR 3.1.
  bool objectMotion = false;        // D48.
  bool cameraVote = false;          // D118.
  bool jitterAfterUpscale = false;  // D161.
  bool ambientOcclusion = false;    // D178.
  float mipBias = 0.0f;             // D178.
};

// The decisions made at start-up. They never change afterwards, so every thread reads them without a lock.
struct Settings {
  const Profile* profile = nullptr;
  std::filesystem::path cacheRoot;

  TargetScales scales;
  bool renderScaleBelowOne = false;      // D175.
  bool shadowScaleInForce = false;       // D92.
  bool screenFractionsUnscaled = false;  // D127.
  bool float7e3FullAlpha = false;        // D137.
  bool occlusionQueriesMeasured = false;
  ViewSettings view;
  bool antialiasing = false;      // SMAA or FXAA on the finished scene.
  bool frameGeneration = false;   // D123.
  bool presentWithSwaps = false;  // D86.

  [[nodiscard]] bool IsOutputSize(uint32_t width, uint32_t height) const {
    return width == profile->output_width && height == profile->output_height;
  }
  // The host size of the game's output.
  [[nodiscard]] Extent RenderSize() const;
  // Empty when pipelines are not kept between runs.
  [[nodiscard]] std::filesystem::path PipelineStorageFolder(uint32_t titleId) const;
  [[nodiscard]] double CameraWidening() const { return static_cast<double>(scales.main.x) / scales.main.y; }
};

// Chooses the render and shadow scales, and what depends on them, from the flags and `settings.profile`, and logs the
// choice. `maxTextureSize` is 0 when the device does not tell.
void DecideScales(Settings& settings, Extent window, uint32_t maxTextureSize);

}  // namespace lumabridge::renderer
