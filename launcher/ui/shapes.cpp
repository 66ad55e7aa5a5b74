/*
 * Draws the kit's plain shapes into the current ImGui window's draw list. Rectangles come in
 * pixels and are snapped first, while roundings, thicknesses and dash lengths come in units and
 * are scaled here. Nothing is kept between calls, and a later shape covers an earlier one, which
 * is why a panel fills before it outlines.
 */
#include "launcher/ui/shapes.h"

#include <algorithm>
#include <vector>

namespace launcher::ui {
namespace {

float WholePixels(float units) { return std::max(1.0f, Snap(Scaled(units))); }

// The corners of a rounded rectangle's outline, the first repeated at the end.
std::vector<ImVec2> ClosedOutline(ImDrawList& list, const Rect& rect, float rounding) {
  list.PathRect(rect.Min(), rect.Max(), rounding);
  std::vector<ImVec2> points(list._Path.begin(), list._Path.end());
  // The path buffer belongs to the draw list, so it is emptied again; leftover points would join
  // the next shape that builds a path.
  list.PathClear();
  points.push_back(points.front());
  return points;
}

}  // namespace

float Hairline() { return WholePixels(1); }

void FillRect(const Rect& rect, Color color, float rounding, ImDrawFlags corners) {
  const Rect snapped = Snap(rect);
  ImGui::GetWindowDrawList()->AddRectFilled(snapped.Min(), snapped.Max(), color, Scaled(rounding), corners);
}

void StrokeRect(const Rect& rect, Color color, float rounding, float thickness) {
  const float pixels = WholePixels(thickness);
  const float inset = pixels / 2 - 0.5f;
  const Rect line = Snap(rect).Grown(-inset);
  ImGui::GetWindowDrawList()->AddRect(line.Min(), {line.x1 - 1, line.y1 - 1}, color,
                                      std::max(0.0f, Scaled(rounding) - inset), 0, pixels);
}

void Panel(const Rect& rect, Color fill, Color outline, float rounding) {
  FillRect(rect, fill, rounding);
  StrokeRect(rect, outline, rounding);
}

void DashedRect(const Rect& rect, Color color, float rounding, float dash, float gap) {
  constexpr float kLeastStep = 0.01f;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const std::vector<ImVec2> points = ClosedOutline(list, Snap(rect).Grown(-0.5f), Scaled(rounding));
  const float dashLength = Scaled(dash);
  const float period = Scaled(dash + gap);

  float walked = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const ImVec2 from = points[i - 1];
    const ImVec2 along{points[i].x - from.x, points[i].y - from.y};
    const float length = std::hypot(along.x, along.y);
    const auto at = [&](float m) { return ImVec2{from.x + along.x * m / length, from.y + along.y * m / length}; };
    for (float m = 0; m < length;) {
      // Counting from the outline's start carries the pattern around corners. With dash 6 and gap
      // 4 at scale 1, phase 8 lies in the gap and 2 pixels are skipped; phase 2 draws the 4 left
      // of the dash.
      const float phase = std::fmod(walked + m, period);
      const bool inDash = phase < dashLength;
      const float end = std::min(length, m + (inDash ? dashLength : period) - phase);
      if (inDash) list.AddLine(at(m), at(end), color, Hairline());
      // Rounding can leave the end at m; the least step keeps the loop moving.
      m = std::max(end, m + kLeastStep);
    }
    walked += length;
  }
}

void ProgressBar(const Rect& rect, float fraction, Color track, Color fill) {
  constexpr float kFull = 0.999f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const Rect bar = Snap(rect);
  const float rounding = bar.Height() / 2;
  list->AddRectFilled(bar.Min(), bar.Max(), track, rounding);

  fraction = std::clamp(fraction, 0.0f, 1.0f);
  if (fraction > 0) {
    // Below kFull only the left corners are round, so the moving end is a straight edge.
    list->AddRectFilled(bar.Min(), {Snap(bar.x0 + bar.Width() * fraction), bar.y1}, fill, rounding,
                        fraction >= kFull ? ImDrawFlags_RoundCornersAll : ImDrawFlags_RoundCornersLeft);
  }
}

void DrawSpinner(ImVec2 center, float radius) {
  constexpr float kRadiansPerSecond = 5, kArcRadians = 4.7f;
  // The angle follows ImGui's clock, so spinners need no state and turn together, once in about
  // 1.26 seconds.
  const auto angle = static_cast<float>(kRadiansPerSecond * ImGui::GetTime());
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.PathArcTo(center, Scaled(radius), angle, angle + kArcRadians, 32);
  list.PathStroke(color::kAccent, ImDrawFlags_None, Scaled(2.2f));
}

}  // namespace launcher::ui
