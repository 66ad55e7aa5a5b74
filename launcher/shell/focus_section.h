#pragma once

#include <imgui.h>

namespace launcher {

// One row of a page's focusable items: its left and right column, or the same item twice.
struct FocusSection {
  ImGuiID first = 0;
  ImGuiID second = 0;
};

}  // namespace launcher
