#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "launcher/ui/color.h"
#include "launcher/ui/fonts.h"
#include "launcher/ui/geometry.h"

namespace launcher::ui {

struct TextStyle {
  Font font = Font::Regular;
  float size = 16;
  float spacing = 0;  // ems, added after every code point
};

inline constexpr float kAlignLeft = 0, kAlignCenter = 0.5f, kAlignRight = 1;

// The size in pixels at which ImGui renders the style's face.
[[nodiscard]] float FontPixelSize(const TextStyle& style);
[[nodiscard]] float LineHeight(const TextStyle& style);
// From the top of a line down to its baseline.
[[nodiscard]] float Baseline(const TextStyle& style);
[[nodiscard]] float TextWidth(const TextStyle& style, std::string_view text);
// Width and line height.
[[nodiscard]] ImVec2 MeasureText(const TextStyle& style, std::string_view text);

// Draws one line, centred vertically in a box of so many pixels (0: one line high).
void DrawText(const TextStyle& style, ImVec2 position, Color color, std::string_view text, float boxHeight = 0);
// Draws one line whose top edge has its middle at `topCentre`, centred vertically as DrawText does.
void DrawCentredText(const TextStyle& style, ImVec2 topCentre, Color color, std::string_view text, float boxHeight = 0);

// Wraps to a width in pixels, with lines `lineStep` ems apart, and returns the block's height.
float DrawWrappedText(const TextStyle& style, ImVec2 position, float width, float lineStep, Color color,
                      std::string_view text, bool draw = true, float alignment = kAlignLeft);
[[nodiscard]] float WrappedTextHeight(const TextStyle& style, float width, float lineStep, std::string_view text);

// The text itself when it fits the width in pixels, else as many whole characters as fit before "…".
[[nodiscard]] std::string Ellipsize(const TextStyle& style, std::string_view text, float maxWidth);
// The text itself when it fits, else its two ends around "…", for a path, whose ends say more than its middle.
[[nodiscard]] std::string ShortenInTheMiddle(const TextStyle& style, std::string_view text, float maxWidth);
[[nodiscard]] std::string Uppercase(std::string_view text);

// Told of every line drawn, with the box of its glyphs: lets a driver read the screen. Empty to stop.
using TextObserver = std::function<void(std::string_view text, const Rect& box)>;
void ObserveText(TextObserver observer);

}  // namespace launcher::ui
