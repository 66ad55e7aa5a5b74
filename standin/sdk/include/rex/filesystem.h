/*
 * Declares the conversions between UTF-8 text and std::filesystem::path, and the lookups of the
 * running executable's file and folder.
 */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rex {

[[nodiscard]] std::string path_to_utf8(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path to_path(std::string_view utf8);

namespace filesystem {

[[nodiscard]] std::filesystem::path GetExecutablePath();
[[nodiscard]] std::filesystem::path GetExecutableFolder();

}  // namespace filesystem
}  // namespace rex
