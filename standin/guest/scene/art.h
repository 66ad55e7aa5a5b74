// The scene's textures, painted when it starts.
#pragma once

#include <string_view>

#include "standin/guest/d3d/device.h"

namespace guest::scene {

// Pictures of one size, side by side.
struct Sheet {
  d3d::Texture texture;
  uint32_t cells = 1;
};

// The cells of Art::shapes. All are white or grey, to be tinted.
enum Shape : uint32_t { kGlow, kBeam, kStripe, kGem, kGemShine, kTarget, kPlate, kDisc, kShapeCount };

inline constexpr uint32_t kFanPoses = 4;
inline constexpr uint32_t kLanes = 5;

struct Art {
  explicit Art(d3d::Device& device);

  // The cell of `font` that shows a character; an empty one for those it lacks.
  [[nodiscard]] static uint32_t Glyph(char character);

  Sheet plain, boards, speaker;
  Sheet shapes, fans, lanes, font;
};

}  // namespace guest::scene
