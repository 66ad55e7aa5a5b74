#pragma once

#include "base/build_info.h"

namespace launcher {

inline constexpr char kGameTitle[] = "Stagelark 2";
inline constexpr char kLauncherName[] = "Stagelark 2 Launcher";
inline constexpr char kOptionsFileName[] = "sl2_options.toml";

using build::kGameProgram;
using build::kLauncherProgram;
// The launcher's own version, which it shares with the launchers of the sibling games.
using build::kLauncherVersion;
// The version of the two programs as released together; the update check compares it.
using build::kReleaseVersion;

}  // namespace launcher
