/*
 * Builds checks, sorted listings, walks and the making and removal of whole trees from the back
 * end's single steps. ListFolder is the base of both recursions: walking and removing each list a
 * folder and go down into the entries whose own type is Folder, so links are not entered. Creating
 * goes the other way, from the wanted folder up to the first level that can be made, then down
 * again. Failures come back as a status.
 */
#include "platform/file_system.h"

#include <algorithm>

#include "platform/back_end.h"
#include "platform/file_fault.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The system reads a path only up to a NUL, so a walk would list that shorter path's folder under the longer name, and
// again below it, without end.
bool HoldsNul(const fs::path& path) {
  return path.native().find(fs::path::value_type()) != fs::path::string_type::npos;
}

bool HasType(const fs::path& path, Links links, FileType type) {
  const Result<FileInfo> info = Examine(path, links);
  return info && info->type == type;
}

void SortByName(std::vector<FolderEntry>& entries) {
  std::vector<std::pair<std::string, size_t>> order;
  order.reserve(entries.size());
  // Sorts folded names paired with their index, so that each name is folded only once and names
  // that differ only in case keep their order: B, a, A becomes a, A, B.
  for (const FolderEntry& entry : entries) order.emplace_back(back_end::FoldCase(entry.name), order.size());
  std::ranges::sort(order);

  std::vector<FolderEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& [name, index] : order) sorted.push_back(std::move(entries[index]));
  entries = std::move(sorted);
}

Status Walk(const fs::path& folder, const std::function<bool(const FolderEntry&)>& visit, bool& stopped) {
  const Listing listing = ListFolder(folder);
  // Entries read before the listing failed are not visited, whereas RemoveEntry still removes
  // them.
  if (!listing.status) return listing.status;
  for (const FolderEntry& entry : listing.entries) {
    stopped = !visit(entry);
    if (!stopped && entry.type == FileType::Folder) {
      if (const Status status = Walk(entry.path, visit, stopped); !status) return status;
    }
    // All levels share `stopped`, so a visit that gives false ends the loop at each level above as
    // well, and the walk returns a success.
    if (stopped) break;
  }
  return {};
}

// `failed` takes the path of the first failure.
Status RemoveEntry(const fs::path& path, FileType type, fs::path& failed) {
  const auto noted = [&](Status status) {
    // Contents are handled before their folder, so the path noted first is the deepest one, and
    // the levels above leave it alone.
    if (!status && failed.empty()) failed = path;
    return status;
  };
  if (type != FileType::Folder) return noted(Remove(path));
  const Listing listing = ListFolder(path);
  Status first = noted(listing.status);
  for (const FolderEntry& entry : listing.entries) {
    const Status status = RemoveEntry(entry.path, entry.type, failed);
    // Only the first failure is kept, and the loop goes on, so that one stuck entry doesn't save
    // the others.
    if (first) first = status;
  }
  // After a failure the folder is left standing, as it may still hold something.
  return first ? noted(Remove(path)) : first;
}

Status CreateLevel(const fs::path& folder, std::vector<fs::path>& made) {
  const Status status = back_end::CreateFolder(folder);
  if (status) {
    LogNameChange(LoggedOperation::MakeFolder, folder);
    made.push_back(folder);
  }
  return status;
}

// `made` gains each level made, from the top one down.
Status CreateLevels(const fs::path& folder, std::vector<fs::path>& made) {
  Status status = CreateLevel(folder, made);
  // With only /a there, /a/b/c is not found at first; the call for /a/b makes that level, and then
  // /a/b/c is tried again. A root, or a relative path of one part, ends the climb.
  if (status.NotFound() && folder.has_relative_path() && folder.has_parent_path()) {
    status = CreateLevels(folder.parent_path(), made);
    if (status) status = CreateLevel(folder, made);
  }
  std::error_code ignored;
  // A folder that was already there, or that someone else made meanwhile, turns the failed
  // creation into a success. It is not in `made`.
  return status || fs::is_directory(folder, ignored) ? Status() : status;
}

}  // namespace

bool Exists(const fs::path& path) { return static_cast<bool>(Examine(path)); }

Result<bool> IsPresent(const fs::path& path) {
  const Result<FileInfo> info = Examine(path, Links::DontFollow);
  if (!info && !info.GetStatus().NotFound()) return info.GetStatus();
  return static_cast<bool>(info);
}

bool IsFile(const fs::path& path, Links links) { return HasType(path, links, FileType::File); }

bool IsFolder(const fs::path& path, Links links) { return HasType(path, links, FileType::Folder); }

Listing ListFolder(const fs::path& folder) {
  if (FileOperationFails()) return {.status = Status::IoError()};
  if (HoldsNul(folder)) return {.status = Status::InvalidName()};
  Listing listing = back_end::ReadFolder(folder);
  SortByName(listing.entries);
  return listing;
}

Status WalkTree(const fs::path& folder, const std::function<bool(const FolderEntry&)>& visit) {
  if (HoldsNul(folder)) return Status::InvalidName();
  bool stopped = false;
  return Walk(folder, visit, stopped);
}

Status CreateFolders(const fs::path& folder) {
  std::vector<fs::path> made;
  // Counts as one file operation, however many levels it makes.
  return FileOperationFails() ? Status::IoError() : CreateLevels(folder, made);
}

Status CreateFoldersDurably(const fs::path& folder) {
  std::vector<fs::path> made;
  if (FileOperationFails()) return Status::IoError();
  Status status = CreateLevels(folder, made);
  // If /a/b and /a/b/c were made, /a is flushed and then /a/b. The first failure ends the loop,
  // and the levels made stay.
  for (auto level = made.begin(); status && level != made.end(); ++level) status = SyncFolder(level->parent_path());
  return status;
}

Status RemoveTree(const fs::path& path) {
  fs::path failed;
  return RemoveTree(path, failed);
}

Status RemoveTree(const fs::path& path, fs::path& failed) {
  // RemoveEntry notes a path only while `failed` is empty, so one left from an earlier call would
  // hide the new one.
  failed.clear();
  // Links are not followed, so a link given as `path` is itself removed and what it leads to
  // stays.
  const Result<FileInfo> info = HoldsNul(path) ? Status::InvalidName() : Examine(path, Links::DontFollow);
  if (info) return RemoveEntry(path, info->type, failed);
  if (info.GetStatus().NotFound()) return Status();
  failed = path;
  return info.GetStatus();
}

}  // namespace platform
