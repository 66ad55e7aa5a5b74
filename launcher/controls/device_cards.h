#pragma once

#include <span>

#include "launcher/controls/controller.h"
#include "launcher/ui/geometry.h"

namespace launcher {

// The left column of the Controls page, in the page's area. A card that the player chooses becomes the selected one.
// Returns the item of the card that is shown.
ImGuiID DeviceCards(App& app, const ui::Rect& area, std::span<const Controller> controllers);

}  // namespace launcher
