#pragma once

#include <string_view>

#include "launcher/ui/focus.h"

// The picture of the button or key that triggers an action.
namespace launcher::ui {

enum class GlyphFamily { Xbox, PlayStation, Nintendo, Keyboard };

// The back label names the button of Action::View on Xbox and PlayStation pads.
void SetPadGlyphs(GlyphFamily family, std::string_view backLabel);

[[nodiscard]] float PadGlyphWidth(Action glyph, float size);
// `onAccent` draws the dark variant for an accent-coloured button.
void DrawPadGlyph(Action glyph, ImVec2 position, float size, bool onAccent = false);

}  // namespace launcher::ui
