#pragma once

#include <filesystem>

namespace sl2 {

// Writes sl2.toml when it is missing, and otherwise appends the default settings that it lacks, with their comments.
// Nothing in the file is ever rewritten, and a file that can't be read is left alone.
void WriteDefaultConfig(const std::filesystem::path& path);

}  // namespace sl2
