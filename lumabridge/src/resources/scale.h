#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumabridge {

// Host pixels per guest pixel.
struct Scale {
  float x = 1.0f;
  float y = 1.0f;

  bool operator==(const Scale&) const = default;
};

// The host coordinate nearest to a guest one. Every edge is rounded this way, so adjacent rectangles stay adjacent.
[[nodiscard]] inline int32_t HostCoordinate(int64_t guest, float scale) {
  constexpr double kFarOutside = 1 << 29;  // Whatever the game passes, sums and differences of two stay in range.
  const double nearest = std::floor(static_cast<double>(guest) * scale + 0.5);
  return static_cast<int32_t>(std::clamp(nearest, -kFarOutside, kFarOutside));
}

// The host size of a guest extent, never below one pixel.
[[nodiscard]] inline uint32_t HostExtent(uint32_t guest, float scale) {
  return static_cast<uint32_t>(std::max(1, HostCoordinate(guest, scale)));
}

// Chooses the scale at which a guest surface, and every texture resolved from it, lives on the host.
enum class TargetKind : uint8_t {
  Main = 0,     // The render scale.
  Reduced = 1,  // The main 3D view's own scale (D53, D174).
  Shadow = 2,   // The shadow scale (D92).
  Native = 3,   // The game's own resolution (D127, D175).
};

// Ends the name of a host texture of that kind.
[[nodiscard]] constexpr const char* NameSuffix(TargetKind kind) {
  constexpr const char* kSuffixes[] = {"", " reduced", " shadow", " native"};
  return kSuffixes[static_cast<int>(kind)];
}

struct TargetScales {
  Scale main;
  Scale reduced;
  Scale shadow;

  [[nodiscard]] Scale For(TargetKind kind) const {
    const Scale scales[] = {main, reduced, shadow, Scale{}};
    return scales[static_cast<int>(kind)];
  }
};

}  // namespace lumabridge
