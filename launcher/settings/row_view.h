#pragma once

#include "launcher/settings/option_row.h"
#include "launcher/ui/ui.h"

// The look of an option row. The list (row_list.h) decides what is selected and what a press does.
namespace launcher {

// The horizontal extent of a list of rows, and where its next row begins.
struct RowSlot {
  float left;
  float right;
  float top;
};

// Draws a section's heading at the top of the slot and returns where its first row begins.
float DrawRowHeading(std::string_view heading, const RowSlot& slot, bool firstInList);

// One row as it appears in this frame.
struct RowView {
  const OptionRow& row;
  RowSlot slot;
  float emphasis;  // 0 for a compact row, 1 for the selected one, which opens to show its help and its arrows
  bool selected = false;
  bool editing = false;
  ItemBits bits = {};

  [[nodiscard]] Rect Bounds() const;
  // Where a click flips a switch row.
  [[nodiscard]] Rect SwitchTarget() const;
  // Where the next row begins, below this one's note.
  [[nodiscard]] float SlotBottom() const;

  // Returns the direction of the arrow that was clicked: -1, +1, or 0 for none.
  [[nodiscard]] int Draw() const;
};

}  // namespace launcher
