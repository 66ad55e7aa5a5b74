#pragma once

#include <filesystem>

namespace platform {

// Both paths lead to one existing file or folder, however they are spelled and whatever links lie on the way.
[[nodiscard]] bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The path, which need not exist, is the folder or lies below it.
[[nodiscard]] bool LiesWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace platform
