/*
 * Visits the entries of a folder tree, and adds up file sizes by such a walk. A false from Walk
 * passes up through all levels and ends the whole walk, whether the visitor or a failed listing
 * caused it.
 */
#include "launcher/content/folder_walk.h"

namespace launcher {
namespace {

bool Walk(const std::filesystem::path& folder, const std::string& prefix, const FolderVisitor& visit, int levels) {
  const platform::Listing listing = platform::ListFolder(folder);
  for (const platform::FolderEntry& entry : listing.entries) {
    if (!visit(entry, prefix)) return false;
    // At level 0 a folder's entries are still visited, but none is entered.
    const bool enter = entry.type == platform::FileType::Folder && levels > 0;
    if (enter && !Walk(entry.path, prefix + entry.name + '\\', visit, levels - 1)) return false;
  }
  // A listing that failed as InUse counts as finished, so the walk goes on with the next sibling.
  return listing.status || listing.status.InUse();
}

}  // namespace

void WalkReadableFolders(const std::filesystem::path& folder, const FolderVisitor& visit, int levels) {
  Walk(folder, "", visit, levels);
}

uint64_t FolderSize(const std::filesystem::path& folder) {
  uint64_t bytes = 0;
  WalkReadableFolders(folder, [&](const platform::FolderEntry& entry, std::string_view) {
    if (const auto info = platform::Examine(entry.path); info && info->type == platform::FileType::File) {
      bytes += info->size;
    }
    return true;
  });
  return bytes;
}

}  // namespace launcher
