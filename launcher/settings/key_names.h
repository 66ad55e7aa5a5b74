#pragma once

#include <SDL3/SDL_scancode.h>

#include <map>
#include <string>
#include <string_view>

#include "launcher/settings/settings.h"
#include "launcher/ui/icons.h"

// Keys as a binding names them and as the player is shown them.
namespace launcher {

// A key is named after its position on a US keyboard, so a binding stays in place on every layout.
[[nodiscard]] const std::map<SDL_Scancode, std::string>& KeyNames();

struct KeyDisplay {
  std::string text;
  ui::Icon arrow = ui::Icon::None;  // stands for an arrow key, after the text
};

// One alternative of a binding, in the active language and as the current keyboard layout labels it.
[[nodiscard]] KeyDisplay KeyDisplayText(std::string_view alternative);

// The name of a control of the keyboard's active key set.
[[nodiscard]] std::string ControlLabel(const LauncherSettings& settings, Control control);

// "F3 (Camera up), F4 (Start)": the debug keys that open nothing because they press a control.
[[nodiscard]] std::string DebugKeysOnControls(const LauncherSettings& settings);

// What the player should know about an alternative that has just been bound; usually nothing.
[[nodiscard]] std::string KeyNotice(const LauncherSettings& settings, std::string_view alternative);

}  // namespace launcher
