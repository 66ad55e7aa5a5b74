#pragma once

#include <SDL3/SDL_gamepad.h>

#include "launcher/controls/remap.h"
#include "launcher/controls/row_widgets.h"

namespace launcher {

// A button as it is marked on that type of pad.
[[nodiscard]] ChipContent PadButtonName(RemapSource source, SDL_GamepadType type);

}  // namespace launcher
