#pragma once

#include <string>

#include "launcher/settings/settings.h"

namespace launcher {

// The whole of sl2_options.toml: the player's choices, and the game's options that follow from them. Its lines end
// in CR LF on every system.
[[nodiscard]] std::string OptionsFileText(const LauncherSettings& settings);

}  // namespace launcher
