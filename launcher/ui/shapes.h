#pragma once

#include "launcher/ui/color.h"
#include "launcher/ui/geometry.h"

namespace launcher::ui {

// The width in whole pixels of a line one unit thick.
[[nodiscard]] float Hairline();

void FillRect(const Rect& rect, Color color, float rounding = 0, ImDrawFlags corners = 0);
// The outline lies inside the rectangle.
void StrokeRect(const Rect& rect, Color color, float rounding = 0, float thickness = 1);
// A filled rectangle with a 1-unit outline.
void Panel(const Rect& rect, Color fill, Color outline, float rounding);
void DashedRect(const Rect& rect, Color color, float rounding, float dash, float gap);
void ProgressBar(const Rect& rect, float fraction, Color track, Color fill);
// A turning arc in the accent colour.
void DrawSpinner(ImVec2 center, float radius);

}  // namespace launcher::ui
