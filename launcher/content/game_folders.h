#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/command_line.h"

// Where the game's files and the player's additions lie. Any thread; a problem of the file system is never reported.
namespace launcher {

inline constexpr char kGameDataFolderName[] = "assets";
inline constexpr char kGameExecutableName[] = "default.xex";

// "assets" in the launcher's folder when it holds the game's executable, else an empty path.
[[nodiscard]] std::filesystem::path DefaultGameDataRoot(const std::filesystem::path& launcherFolder);

// The folder that the last --game_data_root names, unchecked; without one, the default.
[[nodiscard]] std::filesystem::path GameDataRoot(const std::filesystem::path& launcherFolder,
                                                 std::string_view commandLine = platform::CommandLine());

// The default folder is there, or the command line so much as mentions --game_data_root.
[[nodiscard]] bool HasGameData(const std::filesystem::path& launcherFolder,
                               std::string_view commandLine = platform::CommandLine());

// 0 when unknown.
[[nodiscard]] uint64_t FreeDiskSpace(const std::filesystem::path& folder);

// "userdata" in the installation when it can be written, else "sl2" in the user's documents, which may not exist yet.
// Decided once for each installation.
[[nodiscard]] std::filesystem::path ContentRoot(const std::filesystem::path& installationFolder);

}  // namespace launcher
