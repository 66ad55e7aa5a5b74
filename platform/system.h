#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the process knows of its surroundings.
namespace platform {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

inline constexpr std::string_view kProgramSuffix = kWindows ? ".exe" : "";

std::filesystem::path ExecutablePath();
inline std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

enum class KnownFolder {
  RoamingData,  // Roaming AppData; the XDG data folder on POSIX
  Documents,
};

// Empty when the system can't name the folder.
std::filesystem::path KnownFolderPath(KnownFolder folder);

std::optional<std::string> GetEnvironment(const char* name);
// Children inherit it. No value removes the variable. Not safe while other threads read the environment.
void SetEnvironment(const char* name, std::optional<std::string_view> value);

// Opens a file, a folder or a web address with its default program.
bool OpenWithShell(std::string_view target);

}  // namespace platform
