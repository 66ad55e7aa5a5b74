#pragma once

#include "launcher/ui/geometry.h"

namespace launcher {

class App;

// The DLC page's scrolling list, with its scrollbar to the right of the area; it carries out what the player does in
// it. Left and B lead to the item `wayOut`. The list must not be empty.
void DrawDlcList(App& app, const ui::Rect& area, ImGuiID wayOut);

}  // namespace launcher
