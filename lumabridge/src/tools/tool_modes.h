// The tools that run instead of the game (D129): making a pipeline list, and preparing pipelines ahead of play.
#pragma once

#include <filesystem>

#include "lumabridge/src/profile.h"

namespace lumabridge {

[[nodiscard]] bool ToolModeRequested();

// Runs the tool that the flags ask for and gives the program's exit code.
[[nodiscard]] int RunTools(const Profile& profile, const std::filesystem::path& gameDataRoot,
                           const std::filesystem::path& cacheRoot);

}  // namespace lumabridge
