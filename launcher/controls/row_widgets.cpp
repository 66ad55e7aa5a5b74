/*
 * Draws the parts that the rows of the page are built from, and reports what input did to them.
 * The chip, toggle and stepper pass through ui::ItemBehavior before they draw, because their
 * colours and layout follow the hover, focus and press that it returns. A toggle changes its value
 * in place, while a stepper only returns an action for its caller to apply. Nothing is kept here
 * between frames: a stepper finds its state again from its id, ImGui's active item and the item
 * that is open for editing.
 */
#include "launcher/controls/row_widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <numbers>

namespace launcher {
namespace {

using ui::Scaled;

constexpr float kValueHeight = 32;
constexpr float kChipPadding = 14;
constexpr float kValueIconSize = 16, kValueIconGap = 6;

constexpr TextStyle kFocusedStepperLabel{Font::SemiBold, 20};
constexpr TextStyle kStepperValue{Font::SemiBold, 17};
constexpr float kArrowWidth = 28, kArrowIconSize = 24, kNarrowestStepperValue = 150;

// Between 0.45 and 1, once a second.
float Pulse() { return static_cast<float>(0.725 + 0.275 * std::cos(2 * std::numbers::pi * ImGui::GetTime())); }

// Returns the colour of the label.
Color DrawChipBackground(const Rect& rect, const ChipContent& content, const ItemBits& bits) {
  // Assigning is tested first, so a chip that is empty and waits for an assignment pulses instead
  // of showing the dashed outline.
  if (content.assigning) {
    ui::FillRect(rect, ui::WithAlpha(color::kAccent, Pulse()), kValueRounding);
    // Both calls of Pulse agree, since ImGui::GetTime stands still within a frame, so label and
    // background fade together.
    return ui::WithAlpha(color::kOnAccent, Pulse());
  }
  if (content.empty) {
    ui::DashedRect(rect, bits.hovered ? color::kMuted : color::kBorder, kValueRounding, 4, 3);
    return color::kMuted;
  }
  ui::Panel(rect, ui::LightenIf(bits.hovered, color::kFill), bits.focused ? color::kMuted : color::kBorder,
            kValueRounding);
  return content.enabled ? color::kBright : color::kSecondary;
}

// True when clicked.
bool StepperArrow(ImGuiID id, const Rect& rect, Icon icon, bool editing) {
  const ui::NoNavigation mouseOnly;
  const ItemBits bits = ui::ItemBehavior(id, rect);
  const Color resting = bits.hovered ? color::kBright : color::kBody;
  const float half = Scaled(kArrowIconSize) / 2;
  ui::DrawIcon(icon, rect.Center() - ImVec2{half, half}, kArrowIconSize, editing ? color::kAccent : resting);
  return bits.pressed;
}

// The arrows' ids are hashed with the row's id as the seed. They are therefore known before the
// arrows are drawn, which lets Held be asked first, and they differ from row to row.
struct StepperArrows {
  ImGuiID previous;
  ImGuiID next;

  explicit StepperArrows(ImGuiID row) : previous(ImHashStr("##prev", 0, row)), next(ImHashStr("##next", 0, row)) {}

  // ImGui keeps an item active from the press until the mouse button is released.
  [[nodiscard]] bool Held() const { return GImGui->ActiveId == previous || GImGui->ActiveId == next; }

  // Around the value, at the right end of the room. Returns the step that was clicked.
  [[nodiscard]] int Draw(const Rect& room, std::string_view value, bool editing) const {
    const std::string text = ui::Ellipsize(kStepperValue, value, room.Width() - 2 * Scaled(kArrowWidth));
    const float textWidth = ui::TextWidth(kStepperValue, text);
    const float right = room.x1 - Scaled(kArrowWidth);
    // The right arrow is fixed to the end of the room. The value's slot is at least 150 units
    // wide, so the left arrow stays put while short values change, and only a longer value pushes
    // it outwards. At scale 1, a room from 0 to 400 and a value 90 wide give right = 372, left =
    // 222 and text that starts at 252.
    const float left = right - std::max(textWidth, Scaled(kNarrowestStepperValue));
    ui::DrawText(kStepperValue, {(left + right - textWidth) / 2, room.y0}, color::kBright, text, room.Height());
    const bool back =
        StepperArrow(previous, {left - Scaled(kArrowWidth), room.y0, left, room.y1}, Icon::ChevronLeft, editing);
    const bool forward = StepperArrow(next, {right, room.y0, room.x1, room.y1}, Icon::ChevronRight, editing);
    return int{forward} - int{back};
  }
};

// A clear request goes before any step. A press overrides the step from EditStep: with the mouse
// in use it counts as one step forward, otherwise it opens the row for editing, or closes it by
// setting the edited id to 0.
StepperAction StepperInput(ImGuiID id, const ItemBits& bits) {
  if (ClearRequested(bits)) return {.clear = true};
  const int step = ui::EditStep(id);
  if (!bits.pressed) return {step};
  if (!ui::MouseIdle()) return {1};
  ui::SetEditing(ui::IsEditing(id) ? 0 : id);
  return {};
}

}  // namespace

// At scale 1, a row from (0, 0) to (600, 44) with width 224 and margin 16 gives a box from (360,
// 6) to (584, 38).
Rect RowTrailingRect(const Rect& row, float width, float margin) {
  const float right = row.x1 - Scaled(margin), middle = row.Center().y, half = Scaled(kValueHeight) / 2;
  return {right - Scaled(width), middle - half, right, middle + half};
}

void DrawRowSeparator(const Rect& row) {
  const float bottom = ui::Snap(row.y1);
  ui::FillRect({row.x0, bottom - ui::Hairline(), row.x1, bottom}, color::kHairline);
}

void DrawRowHover(const Rect& row) { ui::FillRect(row, ui::WithAlpha(color::kWhite, 0.03f), kRowRounding); }

void DrawControlsRowLabel(const Rect& row, float valueLeft, const RowLabel& label) {
  if (label.focused) {
    ui::FocusHighlight(row, kRowRounding);
  } else {
    if (label.selected) ui::FillRect(row, ui::WithAlpha(color::kAccent, 0.08f), kRowRounding);
    DrawRowSeparator(row);
  }
  if (label.dot != color::kNone) {
    ImGui::GetWindowDrawList()->AddCircleFilled({row.x0 + Scaled(22), row.Center().y}, Scaled(6), label.dot, 24);
  }
  const TextStyle style{label.focused ? Font::SemiBold : Font::Medium, 17};
  // The label starts 44 units in, with or without a dot, so that labels line up. The dot covers
  // units 16 to 28.
  const float left = row.x0 + Scaled(44);
  ui::DrawText(style, {left, row.y0}, label.focused ? color::kBright : color::kBody,
               ui::Ellipsize(style, label.text, valueLeft - Scaled(kRowMargin) - left), row.Height());
}

// Text, gap and icon are centred as one group. At scale 1, a box 100 wide with padding 14 and an
// icon leaves 100 - 28 - 16 - 6 = 50 for the text. A text 40 wide makes a group of 62, which
// starts 19 from the left edge.
void DrawCentredValue(const Rect& box, float padding, const TextStyle& style, Color textColor, std::string_view text,
                      Icon icon, Color iconColor) {
  const float iconWidth = icon == Icon::None ? 0 : Scaled(kValueIconSize);
  // Without a text the gap goes too, or a lone icon would sit off centre.
  const float gap = icon == Icon::None || text.empty() ? 0 : Scaled(kValueIconGap);
  const std::string shown = ui::Ellipsize(style, text, box.Width() - 2 * Scaled(padding) - iconWidth - gap);
  const float textWidth = ui::TextWidth(style, shown);
  const float left = box.Center().x - (textWidth + gap + iconWidth) / 2;
  if (!shown.empty()) ui::DrawText(style, {left, box.y0}, textColor, shown, box.Height());
  if (icon == Icon::None) return;
  ui::DrawIcon(icon, {left + textWidth + gap, box.Center().y - iconWidth / 2}, kValueIconSize, iconColor);
}

ItemBits DrawChipButton(ImGuiID id, const Rect& rect, const ChipContent& content) {
  const ItemBits bits = ui::ItemBehavior(id, rect, content.enabled);
  const Color labelColor = DrawChipBackground(rect, content, bits);
  const TextStyle style{content.empty ? Font::Medium : kValueText.font, kValueText.size};
  // While the chip is assigning or disabled, the icon takes the label's colour, so that it pulses
  // or dims along with it.
  DrawCentredValue(rect, kChipPadding, style, labelColor, content.label, content.icon,
                   content.enabled && !content.assigning ? content.iconColor : labelColor);
  return bits;
}

bool DrawToggleRow(ImGuiID id, const Rect& row, std::string_view label, bool& value) {
  const ItemBits bits = ui::ItemBehavior(id, row);
  const float left = row.x1 - Scaled(kRowMargin + ui::kToggleWidth);
  DrawControlsRowLabel(row, left, {.text = label, .focused = bits.focused});
  if (bits.hovered && !bits.focused) DrawRowHover(row);
  // Flipped before the toggle is drawn, so the new state shows in the same frame.
  if (bits.pressed) value = !value;
  ui::DrawToggle({left, row.Center().y - Scaled(ui::kToggleHeight) / 2}, value, true, false, bits.hovered);
  return bits.pressed;
}

bool IsActiveItemFlag(ImGuiID id) { return id != 0 && id == ui::FocusedId() && GImGui->NavCursorVisible; }

// The right click needs only the hover, the keys only the focus. ImGui repeats a held key by
// default, so this can be true again while Delete or Backspace stays down.
bool ClearRequested(const ItemBits& bits) {
  if (bits.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) return true;
  return bits.focused && (ImGui::IsKeyPressed(ImGuiKey_Delete) || ImGui::IsKeyPressed(ImGuiKey_Backspace) ||
                          ui::ActionPressed(Action::X));
}

StepperAction StepperRow(ImGuiID id, const Rect& row, std::string_view label, std::string_view value, bool enabled) {
  // The arrows lie on top of the row but are submitted after it. Without this the row would keep
  // the hover to itself and they could not be clicked. It applies to the next item only, so it
  // must stay directly before ItemBehavior.
  ImGui::SetNextItemAllowOverlap();
  const ItemBits bits = ui::ItemBehavior(id, row, enabled);
  StepperAction action = enabled ? StepperInput(id, bits) : StepperAction{};

  // A click takes the focus to the arrow, which must stay until the button comes up.
  const StepperArrows arrows(id);
  const bool focused = bits.focused || arrows.Held();
  if (focused) {
    ui::FocusHighlight(row, kRowRounding);
  } else {
    if (bits.hovered) DrawRowHover(row);
    DrawRowSeparator(row);
  }

  Rect room = row.Grown(-Scaled(kStepperMargin), 0);
  const TextStyle& style = focused ? kFocusedStepperLabel : kStepperLabel;
  const Color resting = enabled ? color::kBody : color::kMuted;
  ui::DrawText(style, room.Min(), focused ? color::kBright : resting, label, room.Height());
  // What is left of the room goes to the value. It is measured with the style just drawn, because
  // the label grows from 18 to 20 when focused.
  room.x0 += ui::TextWidth(style, label) + Scaled(kRowMargin);

  if (!focused) {
    const std::string text = ui::Ellipsize(kStepperValue, value, room.Width());
    ui::DrawText(kStepperValue, {room.x1 - ui::TextWidth(kStepperValue, text), room.y0},
                 enabled ? color::kBright : color::kMuted, text, room.Height());
  } else if (const int step = arrows.Draw(room, value, ui::IsEditing(id)); step != 0) {
    // The arrow's step replaces the one from StepperInput, so a click moves the value once.
    action.step = step;
    // Gives the focus that the arrow took back to the row.
    ui::RequestFocus(id);
  }
  return action;
}

}  // namespace launcher
