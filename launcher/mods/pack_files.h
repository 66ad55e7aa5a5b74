#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What lies in a pack's folder. A relative path is UTF-8 with '/' between its elements, and letter case means nothing
// in it on either system.
namespace launcher {

[[nodiscard]] std::filesystem::path ModTomlPath(const std::filesystem::path& packFolder);
// The files that the game reads in place of its own, the results of the patches among them.
[[nodiscard]] std::filesystem::path PackFilesFolder(const std::filesystem::path& packFolder);
[[nodiscard]] std::filesystem::path PatchPath(const std::filesystem::path& packFolder, std::string_view relative);
[[nodiscard]] std::filesystem::path PatchResultPath(const std::filesystem::path& packFolder, std::string_view relative);
[[nodiscard]] std::filesystem::path PatchBasePath(const std::filesystem::path& gameDataFolder,
                                                  std::string_view relative);

// The relative paths of the files below a folder, without partial outputs and without entering links. A missing folder
// is empty; nothing when the walk fails.
[[nodiscard]] std::optional<std::vector<std::string>> ListPackFiles(const std::filesystem::path& folder);

// The relative paths of the game files that the pack patches, in byte order; nothing when the walk fails.
[[nodiscard]] std::optional<std::vector<std::string>> ListPatches(const std::filesystem::path& packFolder);

}  // namespace launcher
