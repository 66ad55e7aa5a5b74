#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/shell/page.h"
#include "launcher/ui/geometry.h"

namespace launcher {

// What the Settings and Mods pages keep from one frame to the next.
struct SettingsPageState {
  std::map<Page, std::size_t> settings_row;  // each category's selected row
  std::string settings_row_key;              // of the shown category's; empty when it has no rows

  // Left leads from the rows to the first of these, and Right from the categories to the second.
  ImGuiID settings_chip_id = 0;
  ImGuiID settings_row_id = 0;

  // The list as it was last drawn.
  Page rows_category = Page::Play;
  int rows_frame = 0;
  std::vector<ui::Rect> row_rects;
  std::map<ImGuiID, float> row_fade;  // 0 for a compact row to 1 for an open one
  double reveal_until = 0;            // the list scrolls after the focused row until then, in ImGui's seconds

  bool mouse_moved = false;              // since the keyboard or a pad last navigated
  std::optional<std::size_t> hover_row;  // becomes the selected row if the mouse stays on it
  double hover_since = 0;                // ImGui's seconds
};

}  // namespace launcher
