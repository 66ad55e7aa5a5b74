#pragma once

#include <optional>

#include "lumabridge/src/executor/stage.h"

namespace lumabridge::renderer {

// Applies the ambient occlusion to the main 3D view, at its end (D178).
class SceneOcclusion : Stage {
 public:
  explicit SceneOcclusion(const Stage& shared) : Stage(shared) {}

  // False when it is off, or the view lacks something that it needs.
  [[nodiscard]] bool Apply();

 private:
  [[nodiscard]] bool CanApply() const;
  void UpdateCamera();
  void LogCamera(Extent size) const;

  std::optional<ViewportCamera> camera_;  // Of the last view that had one.
  uint32_t applications_ = 0;
  LogQuota cameraLog_;
};

}  // namespace lumabridge::renderer
