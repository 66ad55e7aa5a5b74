#pragma once

#include <imgui.h>

#include <cmath>

// Positions and rectangles are in pixels. Sizes, roundings and thicknesses are in units unless said otherwise, and
// the kit multiplies them by the UI scale. The whole kit belongs to the UI thread.
namespace launcher::ui {

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  [[nodiscard]] static constexpr Rect At(ImVec2 position, ImVec2 size) {
    return {position.x, position.y, position.x + size.x, position.y + size.y};
  }

  [[nodiscard]] constexpr float Width() const { return x1 - x0; }
  [[nodiscard]] constexpr float Height() const { return y1 - y0; }
  [[nodiscard]] constexpr ImVec2 Min() const { return {x0, y0}; }
  [[nodiscard]] constexpr ImVec2 Max() const { return {x1, y1}; }
  [[nodiscard]] constexpr ImVec2 Size() const { return {Width(), Height()}; }
  [[nodiscard]] constexpr ImVec2 Center() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
  [[nodiscard]] constexpr bool Contains(ImVec2 p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
  // Every side moves outwards by so many pixels; negative amounts move it inwards.
  [[nodiscard]] constexpr Rect Grown(float x, float y) const { return {x0 - x, y0 - y, x1 + x, y1 + y}; }
  [[nodiscard]] constexpr Rect Grown(float amount) const { return Grown(amount, amount); }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

[[nodiscard]] inline float Snap(float value) { return std::floor(value + 0.5f); }
[[nodiscard]] inline ImVec2 Snap(ImVec2 p) { return {Snap(p.x), Snap(p.y)}; }
[[nodiscard]] inline Rect Snap(const Rect& r) { return {Snap(r.x0), Snap(r.y0), Snap(r.x1), Snap(r.y1)}; }

void SetScale(float scale);
// Pixels per unit.
[[nodiscard]] float Scale();
[[nodiscard]] inline float Scaled(float units) { return units * Scale(); }

}  // namespace launcher::ui
