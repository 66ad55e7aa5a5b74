#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Where downloadable content lies in the content root, and the small lists kept beside it. Every function takes the
// installation's folder and may run on any thread. A list that is missing is empty; one that can't be read gives
// nothing, so that nobody writes an empty list over the player's choices. Failures to write go to the log.
namespace launcher {

// The extracted copies that the game reads, and those that are turned off.
[[nodiscard]] std::filesystem::path DlcContentFolder(const std::filesystem::path& installation);
[[nodiscard]] std::filesystem::path DisabledDlcFolder(const std::filesystem::path& installation);
// The same whether the copy is on or off.
[[nodiscard]] std::filesystem::path CopyHeaderPath(const std::filesystem::path& installation, std::string_view copy);
[[nodiscard]] std::filesystem::path DlcLibraryFilePath(const std::filesystem::path& installation);
[[nodiscard]] std::filesystem::path TurnedOnListPath(const std::filesystem::path& installation);
[[nodiscard]] std::filesystem::path ContentPackagesPath(const std::filesystem::path& installation);

inline constexpr std::string_view kListLineEnd = "\r\n";

// A text with a line break would turn into several lines of a list.
[[nodiscard]] bool FitsOnListLine(std::string_view text);
// Replaces the list whole, or not at all. An empty text deletes it.
[[nodiscard]] bool WriteDlcList(const std::filesystem::path& path, std::string_view text);

// The player's DLC folder, and the packages whose state differs from their default, by their paths in that folder.
struct DlcLibraryFile {
  std::filesystem::path folder;
  std::set<std::string> onList;
  std::set<std::string> offList;
};

[[nodiscard]] std::optional<DlcLibraryFile> ReadDlcLibraryFile(const std::filesystem::path& installation);
[[nodiscard]] bool WriteDlcLibraryFile(const std::filesystem::path& installation, const DlcLibraryFile& library);
// Keeps the player's choices.
[[nodiscard]] bool SetDlcLibraryFolder(const std::filesystem::path& installation, const std::filesystem::path& folder);
// Empty when none is set, or the file can't be read.
[[nodiscard]] std::filesystem::path DlcLibraryFolder(const std::filesystem::path& installation);

// The folder names of the extracted copies that the player turned on.
[[nodiscard]] std::optional<std::set<std::string>> ReadTurnedOnList(const std::filesystem::path& installation);
[[nodiscard]] bool WriteTurnedOnList(const std::filesystem::path& installation, const std::set<std::string>& copies);

}  // namespace launcher
