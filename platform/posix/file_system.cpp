#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "platform/back_end.h"
#include "platform/file_fault.h"
#include "platform/posix/posix.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using posix::Check;

FileType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::File;
  if (S_ISDIR(mode)) return FileType::Folder;
  return S_ISLNK(mode) ? FileType::Link : FileType::Other;
}

Status RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  const Status status = Check(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
  if (status.Code() != EINVAL && status.Code() != ENOSYS) return status;
  // Some network and user-space file systems lack the atomic form.
  struct stat info;
  if (lstat(to.c_str(), &info) == 0) return Status(EEXIST);
  return errno == ENOENT ? Check(rename(from.c_str(), to.c_str())) : Status::LastError();
}

Status Rename(const fs::path& from, const fs::path& to, bool replace) {
  return replace ? Check(rename(from.c_str(), to.c_str())) : RenameWithoutReplacing(from, to);
}

Status CopyWithTime(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const fs::file_time_type modified = fs::last_write_time(from, error);
  if (!error) fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (!error) fs::last_write_time(to, modified, error);
  return Status(error.value());
}

// A file system that has no flush of a folder (some network shares) keeps its names as well as it keeps anything, so
// that is a success. `fault` stands in tests for the system's answer.
Status FlushFolder(const fs::path& path, std::optional<FlushFailure> fault) {
  const int folder = open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Status::LastError();
  Status status = Check(fsync(folder));
  if (fault) status = *fault == FlushFailure::Error ? Status::IoError() : Status(EINVAL);
  close(folder);
  return status.Code() == EINVAL || status.Code() == ENOTSUP ? Status() : status;
}

Status FlushBytes(const fs::path& path) {
  const int file = posix::Retry([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (file < 0) return Status::LastError();
  Status status = Check(fsync(file));
  if (close(file) < 0 && status) status = Status::LastError();
  return status;
}

// For a move with writeThrough, once it has taken place; a failure is the move's, which may be lost.
Status FlushMovedName(const fs::path& to) { return FlushFolder(to.parent_path(), MoveFlushFails()); }

// A copy under a name of its own beside the target, which takes the target's name once it is whole. Written through,
// its bytes are on the disk before that name, and the source stays until the name is on the disk too, so that no power
// cut leaves the file under neither name.
Status MoveAcrossVolumes(const fs::path& from, const fs::path& to, MoveOptions options) {
  const fs::path arriving = WithSuffix(to, ".part");
  Status status = CopyWithTime(from, arriving);
  if (status && options.writeThrough) status = FlushBytes(arriving);
  if (status) status = Rename(arriving, to, options.replace);
  if (!status) {
    unlink(arriving.c_str());
    return status;
  }
  if (options.writeThrough) status = FlushMovedName(to);
  // A source that stays leaves the file under both names, which is no move.
  if (status && unlink(from.c_str()) < 0) status = Status::LastError();
  return status;
}

}  // namespace

Listing back_end::ReadFolder(const fs::path& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(folder.c_str()), closedir);
  if (!stream) return {.status = Status::LastError()};
  Listing listing;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info = {};
    info.st_mode = DTTOIF(entry->d_type);
    if (entry->d_type == DT_UNKNOWN && fstatat(dirfd(stream.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) < 0)
      break;
    listing.entries.push_back({name, folder / name, TypeOf(info.st_mode)});
  }
  listing.status = Status(errno);
  return listing;
}

Status back_end::CreateFolder(const fs::path& folder) { return Check(mkdir(folder.c_str(), 0777)); }

Result<FileInfo> Examine(const fs::path& path, Links links) {
  if (FileOperationFails()) return Status::IoError();
  struct stat info;
  if ((links == Links::Follow ? stat : lstat)(path.c_str(), &info) < 0) return Status::LastError();
  const auto modified = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return FileInfo{TypeOf(info.st_mode), static_cast<uint64_t>(info.st_size),
                  std::chrono::system_clock::time_point(modified)};
}

Status Remove(const fs::path& path) {
  LogNameChange(LoggedOperation::Remove, path);
  return FileOperationFails() ? Status::IoError() : Check(std::remove(path.c_str()));
}

Status Move(const fs::path& from, const fs::path& to, MoveOptions options) {
  LogFileMoved(from, to, options.writeThrough);
  if (FileOperationFails()) return Status::IoError();
  Status status = Rename(from, to, options.replace);
  if (status.Code() == EXDEV && options.copyAllowed) return MoveAcrossVolumes(from, to, options);
  return status && options.writeThrough ? FlushMovedName(to) : status;
}

Status Link(const fs::path& from, const fs::path& to) {
  LogNameChange(LoggedOperation::Link, from, to);
  return FileOperationFails() ? Status::IoError() : Check(link(from.c_str(), to.c_str()));
}

Status SyncFolder(const fs::path& folder) {
  LogNameChange(LoggedOperation::SyncFolder, folder);
  return FileOperationFails() ? Status::IoError() : FlushFolder(folder, FolderFlushFails());
}

Status Copy(const fs::path& from, const fs::path& to) {
  return FileOperationFails() ? Status::IoError() : CopyWithTime(from, to);
}

Status FlushFile(const fs::path& path) {
  if (FileOperationFails()) return Status::IoError();
  // A descriptor opened for reading flushes too, whatever the file's mode.
  const int file = posix::Retry([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (file < 0) return Status::LastError();
  LogFileOpened(file, path);
  LogFileOperation(LoggedOperation::Sync, file);
  Status status = Check(fdatasync(file));
  LogFileOperation(LoggedOperation::Close, file);
  if (close(file) < 0 && status) status = Status::LastError();
  return status;
}

Status MakeExecutable(const fs::path& path) {
  if (FileOperationFails()) return Status::IoError();
  std::error_code error;
  fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                  error);
  return Status(error.value());
}

Result<uint64_t> FreeSpace(const fs::path& folder) {
  if (FileOperationFails()) return Status::IoError();
  struct statvfs volume;
  if (statvfs(folder.c_str(), &volume) < 0) return Status::LastError();
  return uint64_t{volume.f_bavail} * volume.f_frsize;
}

}  // namespace platform
