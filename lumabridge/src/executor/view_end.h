#pragma once

#include "lumabridge/src/executor/scene_occlusion.h"
#include "lumabridge/src/executor/scene_upscaler.h"
#include "lumabridge/src/executor/stage.h"

namespace lumabridge::renderer {

// Where the renderer steps in between the game's main 3D view and its post-processing: at the copies of the output's
// size from the call site that the profile names (D119, D159).
class ViewEnd : Stage {
 public:
  enum class Role { None, UpscalePoint, Pause };

  explicit ViewEnd(const Stage& shared) : Stage(shared), occlusion_(shared), upscaler_(shared) {}

  [[nodiscard]] Role RoleOf(const Command& resolve, const SurfaceDescription& source) const;

  // Before the copy at the upscale point: brings the view, if there is one, to the render resolution. True when that
  // has antialiased it.
  bool EndView(const SurfaceDescription& source);
  // After the copy that leaves the rest of the view to the next frame.
  void PauseView();

 private:
  [[nodiscard]] bool ScaleViewUp();
  void CountPairApplication();
  void TakeUpPausedView(const SurfaceDescription& source);

  SceneOcclusion occlusion_;
  SceneUpscaler upscaler_;
  LogQuota frameGenerationLog_;
};

}  // namespace lumabridge::renderer
