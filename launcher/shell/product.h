#pragma once

namespace launcher {

inline constexpr char kGameTitle[] = "Stagelark 2";
inline constexpr char kLauncherName[] = "Stagelark 2 Launcher";
inline constexpr char kOptionsFileName[] = "sl2_options.toml";

// The launcher's own version, which it shares with the launchers of the sibling games.
inline constexpr char kLauncherVersion[] = "3.41.0";
// The version of the two programs as released together; the update check compares it.
inline constexpr char kReleaseVersion[] = "0.1.0";

}  // namespace launcher
