#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Use these, never path(std::string) or path::string(): they don't throw on text that isn't valid Unicode.
std::filesystem::path ToPath(std::string_view utf8);
std::string ToUtf8(const std::filesystem::path& path);

// "save.toml" and ".tmp" give "save.toml.tmp".
inline std::filesystem::path WithSuffix(std::filesystem::path path, std::string_view suffix) {
  return path += ToPath(suffix);
}

// folder/relative as Windows would find it. On POSIX each element that doesn't exist as written takes the spelling of
// an entry that differs only in the case of ASCII letters; elements without one stay as they are.
std::filesystem::path FindIgnoringCase(const std::filesystem::path& folder, const std::filesystem::path& relative);

}  // namespace platform
