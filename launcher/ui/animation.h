#pragma once

#include "launcher/ui/color.h"
#include "launcher/ui/geometry.h"

// The focus ring, which glides between items, and the fade of a new page.
namespace launcher::ui {

// The desktop's animation setting, read again at most once a second.
[[nodiscard]] bool AnimationsEnabled();
// A page fade or a ring move runs.
[[nodiscard]] bool Animating();

// Asks for this frame's ring 4 units outside the rectangle.
void FocusRingAround(const Rect& rect, float rounding);
// The focused look of a row or card: a faint wash, and the ring just inside it.
void FocusHighlight(const Rect& rect, float rounding);
// Once a frame, after everything else.
void DrawFocusRing();

void StartPageFade();
void DrawPageFade(const Rect& rect, Color color);

// Ends all animation; the times kept mean nothing to another ImGui context.
void ResetAnimations();

}  // namespace launcher::ui
