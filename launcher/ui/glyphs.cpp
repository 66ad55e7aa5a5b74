/*
 * Draws the button or key of an action in the style of the family last given to SetPadGlyphs().
 * The family and the back label are kept for later calls, so a width measured before they change
 * may no longer fit. DrawPadGlyph() takes its box from PadGlyphWidth(), then draws a disc for a
 * face button, a key cap for the keyboard or a pill for the rest.
 */
#include "launcher/ui/glyphs.h"

#include <algorithm>
#include <array>
#include <string>

#include "launcher/ui/icons.h"
#include "launcher/ui/shapes.h"
#include "launcher/ui/text.h"

namespace launcher::ui {
namespace {

// By family, then by action. A null label is the back label, or a face button that shows a shape.
constexpr const char* kLabels[4][7] = {
    {"A", "B", "X", "Y", "LB", "RB", nullptr},
    {nullptr, nullptr, nullptr, nullptr, "L1", "R1", nullptr},
    {"B", "A", "Y", "X", "L", "R", "−"},
    {"Enter", "Esc", "F", "R", "Q", "E", "P"},
};

constexpr std::array kXboxColors = {color::kSuccess, color::kSoftDanger, color::kBlue, color::kWarning};

struct Shape {
  Icon icon;
  Color color;
};
constexpr std::array<Shape, 4> kPlayStationShapes = {{
    {Icon::Cross, 0xFFE8B27C},
    {Icon::Circle, color::kSoftDanger},
    {Icon::Square, 0xFFD7A4E6},
    {Icon::Triangle, color::kSuccess},
}};

constexpr Color kKeyCapFill = 0x1FFFFFFF;
constexpr Color kKeyCapOutline = 0x4DFFFFFF;
constexpr int kCircleSegments = 32;

GlyphFamily currentFamily = GlyphFamily::Xbox;
std::string currentBackLabel = "View";

// Relies on the actions up to Y being the first four, since DrawFaceButton() uses them as indexes
// into arrays of four.
bool IsRound(Action glyph) { return glyph <= Action::Y && currentFamily != GlyphFamily::Keyboard; }

// Must not be asked for a PlayStation face button: its null label would come back as the back
// label.
std::string_view LabelOf(Action glyph) {
  const char* label = kLabels[static_cast<int>(currentFamily)][static_cast<int>(glyph)];
  return label ? std::string_view(label) : currentBackLabel;
}

// PadGlyphWidth() and DrawLabel() share this style so that the text measured is the text drawn; a
// size of 24 gives round(11.04) = 11.
TextStyle LabelStyle(float size) { return {Font::Bold, std::round(0.46f * size)}; }

void DrawLabel(Action glyph, const Rect& box, float size, Color color) {
  const TextStyle style = LabelStyle(size);
  const std::string_view label = LabelOf(glyph);
  DrawCentredText(style, {box.Center().x, box.y0}, color, label, box.Height());
}

void DrawFaceButton(Action glyph, const Rect& box, float size, bool onAccent) {
  const ImVec2 center = box.Center();
  const auto index = static_cast<std::size_t>(glyph);
  ImGui::GetWindowDrawList()->AddCircleFilled(center, box.Height() / 2, onAccent ? color::kOnAccent : color::kFill,
                                              kCircleSegments);
  if (currentFamily == GlyphFamily::PlayStation) {
    const float shapeSize = 0.52f * size;
    const float half = Scaled(shapeSize) / 2;
    const Shape& shape = kPlayStationShapes[index];
    // The stroke is in the icon's 24-unit frame and shrinks with the shape, so small glyphs get a
    // thicker one: at size 20 it comes to 2.8 * 10.4 / 24 = 1.2 units.
    DrawIcon(shape.icon, {center.x - half, center.y - half}, shapeSize, shape.color, size < 24 ? 2.8f : 2.4f);
  } else if (currentFamily == GlyphFamily::Xbox) {
    DrawLabel(glyph, box, size, kXboxColors[index]);
  } else {
    DrawLabel(glyph, box, size, onAccent ? color::kAccent : color::kBright);
  }
}

}  // namespace

void SetPadGlyphs(GlyphFamily family, std::string_view backLabel) {
  currentFamily = family;
  // Copied, so the caller's text need not outlive the call.
  currentBackLabel = backLabel;
}

float PadGlyphWidth(Action glyph, float size) {
  if (IsRound(glyph)) return Scaled(size);
  // Leaves 0.3 of the size free at either side of the text: at size 24 and scale 1 the box grows
  // once the text is wider than 24 - 14.4 = 9.6 pixels.
  return std::max(Scaled(size), 0.6f * Scaled(size) + TextWidth(LabelStyle(size), LabelOf(glyph)));
}

void DrawPadGlyph(Action glyph, ImVec2 position, float size, bool onAccent) {
  const Rect box = Rect::At(position, {PadGlyphWidth(glyph, size), Scaled(size)});
  if (IsRound(glyph)) {
    DrawFaceButton(glyph, box, size, onAccent);
  } else if (currentFamily == GlyphFamily::Keyboard) {
    Panel(box, onAccent ? color::kOnAccent : kKeyCapFill, onAccent ? color::kOnAccent : kKeyCapOutline, 0.25f * size);
    DrawLabel(glyph, box, size, onAccent ? color::kAccent : color::kBright);
  } else {
    FillRect(box, onAccent ? color::kOnAccent : color::kFill, 0.5f * size);
    DrawLabel(glyph, box, size, onAccent ? color::kAccent : color::kSecondary);
  }
}

}  // namespace launcher::ui
