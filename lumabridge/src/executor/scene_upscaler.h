#pragma once

#include "lumabridge/src/executor/stage.h"
#include "lumabridge/src/log_quota.h"

namespace lumabridge::renderer {

// Sets up the upscaler that lumabridge_antialiasing names, if it names one, and decides what follows from it.
void SetUpUpscaler(Settings& settings, Host& host);
// After the upscaler.
void SetUpFrameGeneration(Settings& settings, Host& host);

// Hands the main 3D view, at its end, to DLSS or FSR 3.1, and what they made of it to frame generation.
class SceneUpscaler : Stage {
 public:
  explicit SceneUpscaler(const Stage& shared) : Stage(shared) {}

  // Never while one of the game's occlusion queries is open.
  [[nodiscard]] bool CanApply() const;
  // True when it has written the view's colour at the render resolution.
  [[nodiscard]] bool Apply();
  // For a view that is not upscaled, whose votes must not count in the next.
  void Skip();

 private:
  [[nodiscard]] std::optional<Matrix4> CloseVote();
  [[nodiscard]] PlaneDepths ViewPlanes() const;
  void DrawUpscalerMotion(Diligent::ITextureView* motionVectors);
  void HandOverToFrameGeneration();
  void CountCameraDifference();

  LogQuota cameraLog_;
};

}  // namespace lumabridge::renderer
