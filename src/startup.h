// The folders and files that the game needs before the runtime exists.
#pragma once

#include <filesystem>

namespace sl2 {

inline constexpr char kGameTitle[] = "Stagelark 2";

[[nodiscard]] std::filesystem::path DefaultGameDataRoot();

// Moves the roots that no flag names into "userdata" beside the program, when that folder can be written.
void SetupUserDataRoot(std::filesystem::path& userDataRoot, std::filesystem::path& cacheRoot);

// Points the runtime at the current profile of the shared store, unless a flag names a profile's folder.
void SetupProfileRoot(const std::filesystem::path& userDataRoot);

// Whether start-up goes on. Tells the player about a missing default.xex, and asks about one of another version.
[[nodiscard]] bool CheckGameFiles(const std::filesystem::path& gameDataRoot);

[[nodiscard]] std::filesystem::path FindGpuPlugin();

}  // namespace sl2
