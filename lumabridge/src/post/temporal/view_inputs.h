#pragma once

#include <Diligent/forward.h>

#include <array>

#include "lumabridge/src/post/view_math.h"

namespace lumabridge {

// A sub-pixel offset of the view's draws, in pixels: x right, y down.
using Jitter = std::array<float, 2>;
// A jitter sequence is long enough to sample each pixel of the output this often.
inline constexpr float kJitterPhasesPerPixel = 8;

// What FSR 3.1 and frame generation need of a view besides its colour. The textures are the upscaler's, and have the
// view's size.
struct ViewInputs {
  Diligent::ITexture* depth = nullptr;          // R32_FLOAT: the projection's depth.
  Diligent::ITexture* motionVectors = nullptr;  // RG16_FLOAT: in pixels, from this frame's position to the last's.
  Jitter jitter{};
  Frustum camera;
  bool reset = false;  // The view does not continue the last one.
};

}  // namespace lumabridge
