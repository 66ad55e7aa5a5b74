#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_fault.h"
#include "platform/posix/posix.h"

namespace platform {
namespace {

using posix::Retry;

// A holder deletes the file as it lets go, so a process that opened it just before may lock a file without a name.
// Each such round ends in a new file that is named, and a few are more than a race of two ever needs.
constexpr int kAttempts = 8;

bool IsNamedBy(int descriptor, const std::filesystem::path& path) {
  struct stat held;
  struct stat named;
  return fstat(descriptor, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

Result<FileLock> FileLock::Take(const std::filesystem::path& path) {
  if (FileOperationFails()) return Status::IoError();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int descriptor = Retry([&] { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); });
    if (descriptor < 0) return Status::LastError();
    // flock, unlike a record lock, belongs to this open file alone, so a second lock in this process is refused too.
    if (Retry([&] { return flock(descriptor, LOCK_EX | LOCK_NB); }) < 0) {
      const Status status = errno == EWOULDBLOCK ? Status(EBUSY) : Status::LastError();
      close(descriptor);
      return status;
    }
    if (IsNamedBy(descriptor, path)) return FileLock(descriptor, path);
    close(descriptor);
  }
  return Status(EBUSY);
}

bool FileLock::Refused(Status status) { return status.Code() == EBUSY; }

void FileLock::Release() {
  if (!IsHeld()) return;
  unlink(path_.c_str());
  close(static_cast<int>(std::exchange(handle_, kNone)));
}

}  // namespace platform
