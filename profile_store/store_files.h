#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/status.h"

// How the store's files are named and written. Other launchers of the family read them, so every byte counts.
namespace profile_store {

inline constexpr std::string_view kProfilesFolder = "profiles";
inline constexpr std::string_view kProfileFile = "profile.toml";  // in a profile's folder

// The folder of the runtime's offline user, which holds a folder of saves for each title.
inline constexpr std::string_view kSavesFolder = "B13EBABEBABEBABE";
inline constexpr std::string_view kAchievementsFolder = "achievements";

// Eight upper-case hexadecimal digits.
std::string TitleIdText(uint32_t titleId);
// Exactly eight hexadecimal digits, in either case.
bool IsTitleIdName(std::string_view name);

// The text as a TOML basic string.
std::string TomlQuote(std::string_view text);

// Creates the file's folders and replaces the file whole.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Whether the path is a real folder (not a link) with a file anywhere below it; a missing path is not. Fails for what
// can't be examined.
platform::Result<bool> ExamineForFiles(const std::filesystem::path& path);
// The same, with a failure counting as no.
bool FolderHasFiles(const std::filesystem::path& path);

enum class Flush {
  No,
  Each,  // each file is on the disk before the next, and at the end each folder's names, so that a rename may make the
         // copy count
};

// Copies a folder's files and folders over the target and counts the files. Links are passed over. Stops at the first
// failure and describes it in `error`.
[[nodiscard]] bool CopyTree(const std::filesystem::path& source, const std::filesystem::path& target, int32_t& files,
                            std::string& error, Flush flush = Flush::No);

// Whether every file below `source` has an identical one below `copy`.
[[nodiscard]] bool VerifyCopy(const std::filesystem::path& source, const std::filesystem::path& copy,
                              std::string& error);

// "<path>: <the system's text>"
std::string DescribeFailure(const std::filesystem::path& path, platform::Status status);

}  // namespace profile_store
