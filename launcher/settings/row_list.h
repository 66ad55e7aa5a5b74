#pragma once

#include <span>

#include "launcher/settings/option_row.h"
#include "launcher/ui/geometry.h"

namespace launcher {

class App;

// Draws the rows of the App's page in a scrolling area, follows the mouse and the focus with the selection, and
// applies what the player changes. True when a setting changed.
[[nodiscard]] bool RowList(App& app, std::span<OptionRow> rows, const ui::Rect& area);

// The direction in which the keyboard or a pad moves the focus in this frame; ImGuiDir_None once the move is taken.
[[nodiscard]] ImGuiDir SubmittedMove();

}  // namespace launcher
