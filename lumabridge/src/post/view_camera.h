#pragma once

#include <optional>

#include "lumabridge/src/post/view_math.h"

namespace lumabridge {

// What turns a pixel and its depth back into a position in the view.
struct ViewCamera {
  // The view depth of a normalised depth z is depthScale / (depthOffset - z).
  float depthScale = 0;
  float depthOffset = 0;
  float tanX = 0;  // Of half the field of view.
  float tanY = 0;
  float nearPlane = 0;
  float farPlane = 0;  // The largest float when there is none.
  bool reversedDepth = false;
};

// A camera, and the part of the depth buffer that its viewport uses.
struct ViewportCamera {
  ViewCamera camera;
  float minDepth = 0;
  float maxDepth = 1;
};

// None unless the matrix, whatever rigid motion it includes, is the perspective projection of a plausible camera.
[[nodiscard]] std::optional<ViewCamera> ProjectionCamera(const Matrix4& matrix);

}  // namespace lumabridge
