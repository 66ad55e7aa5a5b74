// The freedesktop trash: the item goes to files/NAME, and info/NAME.trashinfo says where it came from.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Works byte by byte, so "a b" becomes "a%20b" and a two-byte UTF-8 character becomes two escapes.
// The slash stays plain to keep the path's structure.
std::string PercentEncode(std::string_view path) {
  std::string encoded;
  for (const unsigned char c : path) {
    const bool plain = c < 0x80 && (std::isalnum(c) || std::string_view("/-_.~").find(c) != std::string_view::npos);
    // Room for the longest result, a percent sign, two hex digits and the NUL.
    char escape[4];
    std::snprintf(escape, sizeof escape, plain ? "%c" : "%%%02X", c);
    encoded += escape;
  }
  return encoded;
}

Status WriteInfo(const fs::path& infoPath, const fs::path& original) {
  Result<File> file = File::Open(infoPath, File::Mode::Create);
  if (!file) return file.GetStatus();
  const Status status = file->Write("[Trash Info]\nPath=" + PercentEncode(original.native()) +
                                    "\nDeletionDate=" + FormatLocalTime(UnixTime(), "%Y-%m-%dT%H:%M:%S") + "\n");
  // A failure to close counts too, so that MoveInto moves nothing whose info may be incomplete.
  return status ? file->Close() : status;
}

Status MoveInto(const fs::path& trash, const fs::path& item) {
  for (const char* folder : {"files", "info"}) {
    if (const Status status = CreateFolders(trash / folder); !status) return status;
  }
  // Only the owner may look inside, which matters on a volume that others use too.
  chmod(trash.c_str(), S_IRWXU);
  // Tries NAME, then NAME.2, NAME.3 and so on, until a name is free in both folders. Any failure
  // other than a taken name ends the search.
  for (int number = 1;; ++number) {
    const std::string name = item.filename().native() + (number > 1 ? "." + std::to_string(number) : "");
    const fs::path info = trash / "info" / (name + ".trashinfo");
    if (access(info.c_str(), F_OK) == 0) continue;
    Status status = WriteInfo(info, item);
    if (status) status = Move(item, trash / "files" / name);
    if (!status) unlink(info.c_str());
    if (!status.AlreadyExists()) return status;
  }
}

// Climbs until the parent is on another device: /mnt/usb/a/b ends at /mnt/usb when that is the
// mount point. lstat judges a symbolic link by its own place, not its target's.
fs::path VolumeRoot(fs::path path) {
  struct stat item, parent;
  while (path.has_relative_path() && lstat(path.c_str(), &item) == 0 &&
         stat(path.parent_path().c_str(), &parent) == 0 && item.st_dev == parent.st_dev) {
    path = path.parent_path();
  }
  return path;
}

}  // namespace

Status MoveToTrash(const fs::path& path) {
  std::error_code error;
  const fs::path item = fs::absolute(path, error);
  if (error) return Status(error.value());
  const fs::path data = KnownFolderPath(KnownFolder::RoamingData);
  if (data.empty()) return Status(ENOENT);
  const Status status = MoveInto(data / "Trash", item);
  // EXDEV means that the item is on another volume than the home trash, so it goes to a trash at
  // its own volume's root.
  return status.Code() == EXDEV ? MoveInto(VolumeRoot(item) / (".Trash-" + std::to_string(getuid())), item) : status;
}

}  // namespace platform
