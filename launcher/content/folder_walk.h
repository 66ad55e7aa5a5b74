#pragma once

#include <climits>
#include <functional>
#include <string_view>

#include "platform/file_system.h"

namespace launcher {

// Given an entry, and the folders between the walk's start and it, each followed by a backslash. False ends the walk.
using FolderVisitor = std::function<bool(const platform::FolderEntry& entry, std::string_view prefix)>;

// Walks depth first, down to so many levels of sub-folders and never through a link. A folder that denies access is
// skipped; any other failure ends the walk quietly.
void WalkReadableFolders(const std::filesystem::path& folder, const FolderVisitor& visit, int levels = INT_MAX);

// The bytes of all files below the folder, as far as they can be measured.
[[nodiscard]] uint64_t FolderSize(const std::filesystem::path& folder);

}  // namespace launcher
