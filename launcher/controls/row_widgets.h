#pragma once

#include <string>
#include <string_view>

#include "launcher/ui/ui.h"

// What the rows of the Controls page are drawn with. Lengths are in units.
namespace launcher {

inline constexpr float kRowHeight = 44;
inline constexpr float kRowRounding = 12;
// From a row's right end to its value, and from the value to the label.
inline constexpr float kRowMargin = 16;
inline constexpr float kValueRounding = 8;
inline constexpr TextStyle kValueText{Font::SemiBold, 15};

// The box, 32 units high, that holds a value near the row's right end.
[[nodiscard]] Rect RowTrailingRect(const Rect& row, float width, float margin = kRowMargin);

void DrawRowSeparator(const Rect& row);
void DrawRowHover(const Rect& row);

struct RowLabel {
  std::string_view text;
  Color dot = color::kNone;
  bool selected = false;  // its assignment is waiting
  bool focused = false;
};

// The row's background and its label, which ends before the value that begins at `valueLeft`.
void DrawControlsRowLabel(const Rect& row, float valueLeft, const RowLabel& label);

struct ChipContent {
  std::string label;
  Icon icon = Icon::None;  // after the label
  Color iconColor = color::kBright;
  bool assigning = false;
  bool empty = false;
  bool enabled = true;
};

// A text and the icon after it, centred in the box; the text is cut to leave `padding` free on either side.
void DrawCentredValue(const Rect& box, float padding, const TextStyle& style, Color textColor, std::string_view text,
                      Icon icon, Color iconColor);
ItemBits DrawChipButton(ImGuiID id, const Rect& rect, const ChipContent& content);
// Flips the value and returns true when pressed.
bool DrawToggleRow(ImGuiID id, const Rect& row, std::string_view label, bool& value);

// The item holds the focus, and the navigation cursor shows. For a row's label, which is drawn before its chips.
[[nodiscard]] bool IsActiveItemFlag(ImGuiID id);
// Delete, Backspace or X on the focused item, or a right click on it.
[[nodiscard]] bool ClearRequested(const ItemBits& bits);

struct StepperAction {
  int step = 0;  // -1, 0 or +1
  bool clear = false;
};

// A row whose value changes by steps: with its arrows, with a click, or with left and right once A has opened it.
[[nodiscard]] StepperAction StepperRow(ImGuiID id, const Rect& row, std::string_view label, std::string_view value,
                                       bool enabled);

inline constexpr float kStepperMargin = 20;
inline constexpr TextStyle kStepperLabel{Font::SemiBold, 18};

}  // namespace launcher
