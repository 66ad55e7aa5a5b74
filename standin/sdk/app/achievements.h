#pragma once

#include <cstdint>
#include <filesystem>

namespace rex {

// Writes <TITLEID>.info.toml into the folder, and the icons and the title's picture into <TITLEID>/ there. The
// achievements are made up, as the stand-in's executable has none. A failure is logged.
[[nodiscard]] bool WriteAchievementList(const std::filesystem::path& folder, uint32_t titleId);

}  // namespace rex
