#pragma once

#include <filesystem>
#include <string>

#include "platform/desktop/sha256.h"

namespace launcher {

// 64 lower-case hexadecimal digits.
std::string HexDigest(const platform::Sha256Digest& digest);

// The file's SHA-256 as HexDigest gives it; empty when the file can't be read.
std::string FileDigest(const std::filesystem::path& path);

}  // namespace launcher
