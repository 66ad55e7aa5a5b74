/*
 * Lists folders and examines, moves, links, copies, removes and flushes files by path. Results
 * come back as a Status or a Result holding the system's error code, and many operations first ask
 * FileOperationFails whether to fail without touching the disk. Operations that change names are
 * logged before they are tried, so a log entry doesn't mean success. FlushFolder serves both Move
 * and SyncFolder, and TypeOf classifies entries for both ReadFolder and Examine.
 */
#include "platform/file_system.h"

#include "platform/back_end.h"
#include "platform/file_fault.h"
#include "platform/windows/win32.h"

#include <shellapi.h>

#include <optional>

namespace platform {
namespace {

namespace fs = std::filesystem;
using win32::Check;

// Other reparse points, such as the placeholders of cloud storage, are ordinary files and folders.
FileType TypeOf(DWORD attributes, DWORD reparseTag) {
  // The tag means something only when the attribute is set. Links are tested first because a link
  // to a folder carries the folder attribute as well.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
    return FileType::Link;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileType::Folder : FileType::File;
}

// Widens before the shift, which would otherwise lose the high half: 1 and 5 give 4,294,967,301.
uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

std::chrono::system_clock::time_point ToTimePoint(FILETIME time) {
  constexpr uint64_t kTicksBefore1970 = 116'444'736'000'000'000;
  constexpr uint64_t kNanosecondsPerTick = 100;
  // FILETIME counts 100 ns ticks from 1601. With 10,000,000 ticks more than the constant, the
  // result is 1,000,000,000 ns, one second into 1970. A time shortly before 1970 wraps around as
  // unsigned and comes out negative once it is signed: one tick earlier gives -100 ns.
  const uint64_t ticks = Join(time.dwHighDateTime, time.dwLowDateTime) - kTicksBefore1970;
  return std::chrono::system_clock::time_point(std::chrono::nanoseconds(ticks * kNanosecondsPerTick));
}

}  // namespace

Listing back_end::ReadFolder(const fs::path& folder) {
  // An empty path joined with the pattern would list the current folder instead.
  if (folder.empty()) return {.status = Status(ERROR_PATH_NOT_FOUND)};
  WIN32_FIND_DATAW found;
  const HANDLE handle = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (handle == INVALID_HANDLE_VALUE) return {.status = Status::LastError()};
  // Made only after the check above, so FindClose never gets an invalid handle.
  const std::unique_ptr<void, decltype(&FindClose)> search(handle, FindClose);
  Listing listing;
  do {
    const std::wstring_view name = found.cFileName;
    // `continue` in a do-while loop goes to the condition, so the search still advances past these
    // two.
    if (name == L"." || name == L"..") continue;
    // For a reparse point, dwReserved0 holds its tag, which saves opening each entry to tell links
    // apart.
    listing.entries.push_back({win32::Narrow(name), folder / name, TypeOf(found.dwFileAttributes, found.dwReserved0)});
  } while (FindNextFileW(handle, &found));
  // The loop ends when FindNextFileW fails, and only this code means a normal end. The error must
  // be read before another system call can replace it. After any other error the listing keeps the
  // entries found so far along with the failed status.
  if (GetLastError() != ERROR_NO_MORE_FILES) listing.status = Status::LastError();
  return listing;
}

Status back_end::CreateFolder(const fs::path& folder) { return Check(CreateDirectoryW(folder.c_str(), nullptr)); }

// Opens the path for its attributes alone and shares everything, so it doesn't get in the way of
// other users of the file. With Links::Follow the answer describes a link's target, otherwise the
// link itself.
Result<FileInfo> Examine(const fs::path& path, Links links) {
  if (FileOperationFails()) return Status::IoError();
  // Without backup semantics CreateFileW refuses to open a folder.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const win32::UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, flags, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (file.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.get(), &info)) return Status::LastError();
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  // The tag is needed only to recognize a link that wasn't followed. Otherwise it stays 0, and
  // TypeOf answers File or Folder.
  if (links == Links::DontFollow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    return Status::LastError();
  }
  return FileInfo{TypeOf(info.dwFileAttributes, tag.ReparseTag), Join(info.nFileSizeHigh, info.nFileSizeLow),
                  ToTimePoint(info.ftLastWriteTime)};
}

Status Remove(const fs::path& path) {
  LogNameChange(LoggedOperation::Remove, path);
  if (FileOperationFails()) return Status::IoError();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Status::LastError();
  // Windows refuses to delete what is marked read-only, so the mark goes first. A failure here
  // isn't reported by itself; the removal below then gives the error.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  // RemoveDirectoryW takes only an empty folder. A link to a folder has the folder attribute too,
  // so the link goes and its target stays.
  return Check((attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()));
}

Status MoveToTrash(const fs::path& path) {
  if (FileOperationFails()) return Status::IoError();
  // Given a relative path, the shell deletes for good.
  std::error_code error;
  // The shell expects a list of paths that ends with an empty one: this null ends the path, and
  // the one that c_str() adds ends the list. The string must outlive the call, since the request
  // only points to it.
  const std::wstring list = fs::absolute(path, error).make_preferred().native() + L'\0';
  if (error) return Status(ERROR_BAD_PATHNAME);
  SHFILEOPSTRUCTW operation = {.wFunc = FO_DELETE,
                               .pFrom = list.c_str(),
                               .fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI};
  const int result = SHFileOperationW(&operation);
  // The shell can return 0 although the operation was broken off, so that case gets an error of
  // its own.
  return Status(result == 0 && operation.fAnyOperationsAborted ? ERROR_CANCELLED : result);
}

namespace {

// NTFS flushes a folder opened for writing, with its entries. A file system that has no flush of a folder (some network
// shares) keeps its names as well as it keeps anything, so that is a success. `fault` stands in tests for the system's
// answer.
Status FlushFolder(const fs::path& path, std::optional<FlushFailure> fault) {
  // The parent of a bare file name is an empty path, which stands for the current folder here.
  // FlushFileBuffers needs a handle with write access.
  const win32::UniqueHandle handle(CreateFileW(path.empty() ? L"." : path.c_str(), GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return Status::LastError();
  Status status = Check(FlushFileBuffers(handle.get()));
  if (fault) status = *fault == FlushFailure::Error ? Status::IoError() : Status(ERROR_INVALID_FUNCTION);
  return status.Code() == ERROR_INVALID_FUNCTION || status.Code() == ERROR_NOT_SUPPORTED ? Status() : status;
}

}  // namespace

Status Move(const fs::path& from, const fs::path& to, MoveOptions options) {
  LogFileMoved(from, to, options.writeThrough);
  if (FileOperationFails()) return Status::IoError();
  // Written through, the system flushes only a move that it makes as a copy and a removal; a rename is on the disk
  // once the target's folder is flushed, and a failure then is the move's, which may be lost.
  const Status status = Check(MoveFileExW(from.c_str(), to.c_str(),
                                          (options.replace ? MOVEFILE_REPLACE_EXISTING : 0) |
                                              (options.writeThrough ? MOVEFILE_WRITE_THROUGH : 0) |
                                              (options.copyAllowed ? MOVEFILE_COPY_ALLOWED : 0)));
  // The folder is flushed only after a move that succeeded: for a target of `a/b.txt` that is `a`.
  // A failed flush is returned as the result although the file already has its new name.
  return status && options.writeThrough ? FlushFolder(to.parent_path(), MoveFlushFails()) : status;
}

Status Link(const fs::path& from, const fs::path& to) {
  LogNameChange(LoggedOperation::Link, from, to);
  // CreateHardLinkW takes the new name first, hence the swapped arguments.
  return FileOperationFails() ? Status::IoError() : Check(CreateHardLinkW(to.c_str(), from.c_str(), nullptr));
}

Status SyncFolder(const fs::path& folder) {
  LogNameChange(LoggedOperation::SyncFolder, folder);
  return FileOperationFails() ? Status::IoError() : FlushFolder(folder, FolderFlushFails());
}

Status Copy(const fs::path& from, const fs::path& to) {
  // FALSE lets the copy replace an existing target.
  return FileOperationFails() ? Status::IoError() : Check(CopyFileW(from.c_str(), to.c_str(), FALSE));
}

Status FlushFile(const fs::path& path) {
  if (FileOperationFails()) return Status::IoError();
  // Only a handle that may write can flush, and a read-only file gives none: it loses the attribute for the flush.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Status::LastError();
  const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
  if (readOnly && !SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return Status::LastError();
  Status status;
  {
    // The inner block closes the handle before the read-only attribute is put back.
    const win32::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
      status = Status::LastError();
    } else {
      const auto handle = reinterpret_cast<intptr_t>(file.get());
      LogFileOpened(handle, path);
      LogFileOperation(LoggedOperation::Sync, handle);
      status = Check(FlushFileBuffers(file.get()));
      // Logged while the handle is still open; it closes at the end of this block.
      LogFileOperation(LoggedOperation::Close, handle);
    }
  }
  // The attribute is restored even if the flush failed. A failure to restore it is reported only
  // when nothing failed earlier, so the first error is the one that is kept.
  if (readOnly && !SetFileAttributesW(path.c_str(), attributes) && status) status = Status::LastError();
  return status;
}

// Windows has no permission bit for this, so there is nothing to do and it succeeds.
Status MakeExecutable(const fs::path&) { return {}; }

Result<uint64_t> FreeSpace(const fs::path& folder) {
  if (FileOperationFails()) return Status::IoError();
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return Status::LastError();
  // The bytes available to the calling user, which a quota can make fewer than the volume has
  // free.
  return uint64_t{available.QuadPart};
}

}  // namespace platform
