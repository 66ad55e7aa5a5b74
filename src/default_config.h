#pragma once

#include <filesystem>

namespace sl2 {

// Writes sl2.toml when it is missing, and otherwise adds the default settings that it lacks, with their comments: at
// its end, or above its first table, where they are still root settings. The player's text is kept byte for byte,
// and a file that can't be read is left alone.
void WriteDefaultConfig(const std::filesystem::path& path);

}  // namespace sl2
