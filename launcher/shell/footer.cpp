/*
 * Draws the footer bar: which controllers are connected and a version on the left, button hints on
 * the right. DrawFooter paints the fill and the hairline first, as whatever comes later lies on
 * top. The hints are packed against the right margin, so their widths are summed before one is
 * drawn, and GlyphWidth and HintWidth must agree with what DrawGlyph and DrawHints paint. Nothing
 * is kept from one frame to the next.
 */
#include <SDL3/SDL_joystick.h>

#include <algorithm>

#include "launcher/controls/gamepads.h"
#include "launcher/shell/page_frame.h"
#include "launcher/shell/product.h"
#include "launcher/texts/texts.h"
#include "launcher/ui/ui.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr Color kFooterFill = 0xF00D0A0A;
constexpr TextStyle kFooterText{Font::Regular, 14};

constexpr float kHintSpacing = 28;
constexpr float kLabelGap = 8;
constexpr float kShoulderGap = 4;
constexpr float kLeftRightWidth = 42;

struct ControllerSummary {
  Icon icon;
  Color color;
  Text text;
};

// A guitar wins over a drum kit, and both win over other pads: with a guitar and a drum kit
// connected, the footer names the guitar.
ControllerSummary SummarizeControllers() {
  const std::vector<SDL_JoystickID> gamepads = ListGamepadsWithoutTwins();
  const auto any = [&](SDL_JoystickType type) {
    return std::ranges::count(gamepads, type, SDL_GetJoystickTypeForID) > 0;
  };
  if (gamepads.empty()) return {Icon::Keyboard, color::kSubtle, Text::KeyboardAndMouse};
  if (any(SDL_JOYSTICK_TYPE_GUITAR)) return {Icon::Guitar, color::kSuccess, Text::GuitarConnected};
  if (any(SDL_JOYSTICK_TYPE_DRUM_KIT)) return {Icon::Drum, color::kSuccess, Text::DrumKitConnected};
  return {Icon::Gamepad, color::kSuccess, Text::ControllerConnected};
}

void DrawStatus(const Rect& footer) {
  constexpr float kIconSize = 20;
  const ControllerSummary summary = SummarizeControllers();
  float x = footer.x0 + Scaled(kFrameMargin);
  ui::DrawIcon(summary.icon, {x, footer.Center().y - Scaled(kIconSize / 2)}, kIconSize, summary.color, 1.75f);
  x += Scaled(kIconSize + 10);
  ui::DrawText(kFooterText, {x, footer.y0}, color::kSecondary, Tr(summary.text), footer.Height());
  x += ui::TextWidth(kFooterText, Tr(summary.text)) + Scaled(16);
  ui::DrawText(kFooterText, {x, footer.y0}, color::kMuted, Format(Text::GameVersion, kReleaseVersion), footer.Height());
}

float GlyphWidth(HintGlyph glyph) {
  if (glyph == HintGlyph::LeftRight) return Scaled(kLeftRightWidth);
  if (glyph == HintGlyph::Shoulders)
    return GlyphWidth(HintGlyph::LB) + Scaled(kShoulderGap) + GlyphWidth(HintGlyph::RB);
  // The cast needs the remaining HintGlyph values to equal those of their Action, so LeftRight and
  // Shoulders are dealt with before it.
  return ui::PadGlyphWidth(static_cast<Action>(glyph), kHintGlyphSize);
}

void DrawGlyph(HintGlyph glyph, ImVec2 position) {
  if (glyph == HintGlyph::LeftRight) {
    constexpr float kChevronSize = 14, kChevronStroke = 2.2f;
    const Rect pill = Rect::At(position, {Scaled(kLeftRightWidth), Scaled(kHintGlyphSize)});
    // The top of both chevrons, on the pill's centre line. The left one starts 14 + 1 units before
    // that line and the right one 1 after it, which leaves 2 units between the icons.
    const ImVec2 top = pill.Center() - ImVec2{0, Scaled(kChevronSize / 2)};
    ui::FillRect(pill, color::kFill, kHintGlyphSize / 2);
    ui::DrawIcon(Icon::ChevronLeft, {top.x - Scaled(kChevronSize + 1), top.y}, kChevronSize, color::kSecondary,
                 kChevronStroke);
    ui::DrawIcon(Icon::ChevronRight, {top.x + Scaled(1), top.y}, kChevronSize, color::kSecondary, kChevronStroke);
  } else if (glyph == HintGlyph::Shoulders) {
    DrawGlyph(HintGlyph::LB, position);
    DrawGlyph(HintGlyph::RB, {position.x + GlyphWidth(HintGlyph::LB) + Scaled(kShoulderGap), position.y});
  } else {
    ui::DrawPadGlyph(static_cast<Action>(glyph), position, kHintGlyphSize);
  }
}

float HintWidth(const FooterHint& hint) {
  return GlyphWidth(hint.glyph) + Scaled(kLabelGap) + ui::TextWidth(kFooterText, hint.label);
}

void DrawHints(const Rect& footer, const std::vector<FooterHint>& hints) {
  // Starts one spacing beyond the margin, because the loop takes off a spacing for each hint
  // although the last has none after it. Hints of 100 and 60 units give 28 - 128 - 88 = -188 from
  // the margin, just the 100 + 28 + 60 they need.
  float x = footer.x1 - Scaled(kFrameMargin) + Scaled(kHintSpacing);
  for (const FooterHint& hint : hints) x -= HintWidth(hint) + Scaled(kHintSpacing);
  for (const FooterHint& hint : hints) {
    DrawGlyph(hint.glyph, {x, footer.Center().y - Scaled(kHintGlyphSize / 2)});
    ui::DrawText(kFooterText, {x + GlyphWidth(hint.glyph) + Scaled(kLabelGap), footer.y0}, color::kSecondary,
                 hint.label, footer.Height());
    x += HintWidth(hint) + Scaled(kHintSpacing);
  }
}

}  // namespace

void DrawFooter(const Rect& rect, const std::vector<FooterHint>& hints) {
  ui::FillRect(rect, kFooterFill);
  ui::FillRect({rect.x0, rect.y0, rect.x1, rect.y0 + ui::Hairline()}, color::kHairline);
  DrawStatus(rect);
  DrawHints(rect, hints);
}

}  // namespace launcher
