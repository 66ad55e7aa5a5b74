#pragma once

#include "launcher/shell/app.h"
#include "launcher/ui/ui.h"

// What the steps of the first-run set-up are drawn with.
namespace launcher {

inline constexpr PadButtonStyle kPrimarySetupButton{.kind = PadButtonKind::Accent,
                                                    .glyph = Action::A,
                                                    .label = {Font::DisplaySemiBold, 28, 0.02f},
                                                    .height = 64,
                                                    .padding = 26,
                                                    .rounding = 14,
                                                    .glyphSize = 28,
                                                    .gap = 14};
inline constexpr ButtonStyle kSecondarySetupButton{
    .label = {Font::SemiBold, 16}, .height = 48, .padding = 24, .rounding = 12};

// One column at the window's left, filled from the top, above a row of buttons. In pixels.
struct SetupLayout {
  explicit SetupLayout(ImVec2 windowSize);

  float left;
  float width;
  float y;
  float buttonTop;

  [[nodiscard]] float Right() const { return left + width; }
  void Skip(float units) { y += ui::Scaled(units); }

  // These stay on `y`.
  void DrawRule() const;
  // The place of the row's first button, and of the one after a primary button, for a button so many units high.
  [[nodiscard]] ImVec2 FirstButton(float height) const;
  [[nodiscard]] ImVec2 ButtonAfter(const PadButtonStyle& first, Text firstLabel, float height) const;
};

void DrawSetupHeading(SetupLayout& layout, Text title, std::string_view body, Color titleColor = color::kBright);
// The label may be empty.
void DrawSetupFact(SetupLayout& layout, Icon icon, std::string_view label, std::string_view value,
                   Color valueColor = color::kSecondary);

// Not while a dialog is open.
[[nodiscard]] bool SetupActionPressed(Action action);
// Makes the button just drawn the one that A presses, and returns whether it was pressed in either way.
bool MakePrimary(App& app, const char* id, bool pressed);

void DrawIsoStep(App& app, SetupLayout& layout);

}  // namespace launcher
