#pragma once

#include <optional>

#include "lumabridge/src/draw/translation/draw_constants.h"
#include "lumabridge/src/post/view_camera.h"

namespace lumabridge {

// Follows the main 3D view through the draws into output-sized targets: finds where it begins (D119) and its camera
// (D178), and gives its draws the upscaler's jitter.
class ViewTracker {
 public:
  // The viewport's, of a draw.
  struct DepthRange {
    float minDepth = 0;
    float maxDepth = 1;
  };

  // Before the draw is recorded, since it may move the viewport. True when it has jittered a draw of the view.
  bool Follow(HostDraw& draw, const VertexConstants& constants, DrawResult& result);

  // Of the view that began last.
  [[nodiscard]] const Matrix4& FirstProjection() const { return firstProjection_; }
  [[nodiscard]] const std::optional<ViewportCamera>& Camera() const { return camera_; }
  [[nodiscard]] DepthRange JitteredDepthRange() const { return jitteredDepthRange_; }

 private:
  void SeekViewStart(const HostDraw& draw, const VertexConstants& constants, DrawResult& result);
  void SeekCamera(const HostDraw& draw, const VertexConstants& constants);
  [[nodiscard]] bool JitterAfterView(HostDraw& draw, const VertexConstants& constants) const;

  Matrix4 firstProjection_{};
  std::optional<ViewportCamera> camera_;
  DepthRange jitteredDepthRange_;
  std::optional<Scale> jitteredScale_;
};

}  // namespace lumabridge
