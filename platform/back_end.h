#pragma once

#include <string>

#include "platform/file_system.h"

// Between the portable half of this layer and its two back ends.
namespace platform::back_end {

// The entries in the system's own order.
Listing ReadFolder(const std::filesystem::path& folder);
// One level.
Status CreateFolder(const std::filesystem::path& folder);

// NTFS compares names in upper case, which puts '_' after the letters.
inline std::string FoldCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace platform::back_end
