/*
 * Places the parts of a set-up page in one column and draws its headings and facts. The
 * constructor derives the column and the button row from the window size; the heading and the
 * facts then start at layout.y and move it down by what they drew, so the order of calls is the
 * order on the page. The button row hangs from the page's bottom instead and leaves y alone.
 */
#include "launcher/content/setup_layout.h"

#include <imgui_internal.h>

#include "launcher/shell/page_frame.h"

namespace launcher {

using ui::Scaled;

SetupLayout::SetupLayout(ImVec2 windowSize) {
  constexpr float kMargin = 56;
  const Rect page = PageRect(windowSize);
  left = page.x0 + Scaled(kMargin);
  // At a scale of 1, a page 900 wide gives min(900 - 112, 500) = 500, and one 400 wide gives 288.
  width = std::min(page.Width() - Scaled(2 * kMargin), Scaled(500));
  y = page.y0 + Scaled(24);
  buttonTop = page.y1 - Scaled(32 + kPrimarySetupButton.height);
}

void SetupLayout::DrawRule() const { ui::FillRect({left, y, Right(), y + ui::Hairline()}, color::kHairline); }

ImVec2 SetupLayout::FirstButton(float height) const {
  // A button that is lower than the row has its middle on the row's.
  return {left + Scaled(2), buttonTop + Scaled(kPrimarySetupButton.height - height) / 2};
}

ImVec2 SetupLayout::ButtonAfter(const PadButtonStyle& first, Text firstLabel, float height) const {
  // The first label is measured as translated, so the gap stays 20 units when the language
  // changes.
  return FirstButton(height) + ImVec2{ui::PadButtonWidth(first, Tr(firstLabel)) + Scaled(20), 0};
}

void DrawSetupHeading(SetupLayout& layout, Text title, std::string_view body, Color titleColor) {
  constexpr TextStyle kTitle{Font::DisplaySemiBold, 60, 0.015f}, kBody{Font::Regular, 17};
  const float titleWidth = std::max(Scaled(520), layout.width);
  layout.y += ui::DrawWrappedText(kTitle, {layout.left, layout.y}, titleWidth, 1.05f, titleColor, Tr(title));
  layout.Skip(16);
  layout.y += ui::DrawWrappedText(kBody, {layout.left, layout.y}, layout.width, 1.55f, color::kBody, body);
}

void DrawSetupFact(SetupLayout& layout, Icon icon, std::string_view label, std::string_view value, Color valueColor) {
  constexpr TextStyle kLabel{Font::SemiBold, 17}, kValue{Font::Regular, 15};
  constexpr float kPadding = 14;
  const float x = layout.left + Scaled(40);
  const float width = layout.Right() - x;

  ui::DrawIcon(icon, {layout.left, layout.y + Scaled(16)}, 24, color::kMuted, 1.75f);
  layout.Skip(kPadding);
  if (!label.empty()) {
    ui::DrawText(kLabel, {x, layout.y}, color::kBright, ui::Ellipsize(kLabel, label, width));
    layout.y += ui::LineHeight(kLabel);
  }
  layout.y += ui::DrawWrappedText(kValue, {x, layout.y}, width, 1.4f, valueColor, value);
  layout.Skip(kPadding);
  // The rule lies inside the end of the padding, so y is still the fact's bottom edge.
  ui::FillRect({layout.left, layout.y - ui::Hairline(), layout.Right(), layout.y}, color::kHairline);
}

bool SetupActionPressed(Action action) { return !ui::AnyPopupOpen() && ui::ActionPressed(action); }

bool MakePrimary(App& app, const char* id, bool pressed) {
  // This acts on the item submitted last, so no other item may come between the button and this
  // call.
  ImGui::SetItemDefaultFocus();
  // The exchange clears the wish, so focus is requested once and the player can move away
  // afterwards.
  if (std::exchange(app.setup.focusWanted, false)) ui::RequestFocus(ImGui::GetID(id), app.ShowsCursor());
  // ImGui activates nothing while its cursor is hidden, yet the button shows its key.
  return pressed || (!GImGui->NavCursorVisible && SetupActionPressed(Action::A));
}

}  // namespace launcher
