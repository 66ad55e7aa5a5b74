#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/status.h"

// Use these instead of the operations of std::filesystem: they behave alike on both systems, never throw, and pass the
// point at which tests make them fail (file_fault.h).
namespace platform {

enum class FileType { File, Folder, Link, Other };  // a Windows junction is a Link
enum class Links { Follow, DontFollow };

struct FileInfo {
  FileType type = FileType::Other;
  uint64_t size = 0;
  std::chrono::system_clock::time_point modified;
};

Result<FileInfo> Examine(const std::filesystem::path& path, Links links = Links::Follow);

// False also for what can't be examined. Where that difference could lose data, use Examine.
bool Exists(const std::filesystem::path& path);
// Whether something is there, links not followed: true, false when it is not found, or the failure to tell.
[[nodiscard]] Result<bool> IsPresent(const std::filesystem::path& path);
bool IsFile(const std::filesystem::path& path, Links links = Links::Follow);
bool IsFolder(const std::filesystem::path& path, Links links = Links::Follow);

struct FolderEntry {
  std::string name;  // UTF-8
  std::filesystem::path path;
  FileType type = FileType::Other;  // of the entry itself: links are not followed
};

struct Listing {
  std::vector<FolderEntry> entries;  // by name, ignoring the case of ASCII letters, as NTFS lists them
  Status status;                     // on a failure `entries` holds what was read until then
};

[[nodiscard]] Listing ListFolder(const std::filesystem::path& folder);

// Visits everything below the folder, a folder before its contents, without entering links, until `visit` gives false.
// A folder that can't be listed ends the walk with that failure.
Status WalkTree(const std::filesystem::path& folder, const std::function<bool(const FolderEntry&)>& visit);

// Creates every missing level; an existing folder is a success.
Status CreateFolders(const std::filesystem::path& folder);
// As CreateFolders, and returns once the name of each level it made is on the disk in its parent, so that a power cut
// can't take the folder from under what is later put on the disk in it.
Status CreateFoldersDurably(const std::filesystem::path& folder);

// Removes a file, a link or an empty folder.
Status Remove(const std::filesystem::path& path);
// Removes everything it can, without following links, and gives the first failure. A missing path is a success.
Status RemoveTree(const std::filesystem::path& path);
// The same, and on a failure `failed` takes the path whose removal, or listing, gave it: a file held open, say.
Status RemoveTree(const std::filesystem::path& path, std::filesystem::path& failed);
// Into the Recycle Bin, or the freedesktop trash; never deletes for good.
Status MoveToTrash(const std::filesystem::path& path);

struct MoveOptions {
  bool replace = false;  // without it an existing target is a failure
  // Returns once the move is on the disk. A failure to put it there is reported, though the move has taken place by
  // then and may stay so: the source can be gone and the target have its contents, or both names can be there.
  bool writeThrough = false;
  bool copyAllowed = false;  // a file may go to another volume
};

Status Move(const std::filesystem::path& from, const std::filesystem::path& to, MoveOptions options = {});
// Gives the file a second name on the same volume, which keeps it when the first name is replaced or removed. An
// existing `to` is a failure, as is a file system without such names.
Status Link(const std::filesystem::path& from, const std::filesystem::path& to);
// Returns once the names made, moved or removed in the folder are on the disk.
Status SyncFolder(const std::filesystem::path& folder);
// Copies one file with its modification time, over an existing one.
Status Copy(const std::filesystem::path& from, const std::filesystem::path& to);
// Returns once the file's bytes are on the disk, also for a file that may not be written, such as a read-only copy.
Status FlushFile(const std::filesystem::path& path);

// Lets the file be run as a program; Windows needs nothing for that.
Status MakeExecutable(const std::filesystem::path& path);
// The bytes that this user may still write to the folder's volume.
Result<uint64_t> FreeSpace(const std::filesystem::path& folder);

}  // namespace platform
