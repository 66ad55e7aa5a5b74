/*
 * Does file input and output on a descriptor that the File object owns. Open turns a mode into
 * flags and hands the descriptor over; both reads go through one loop that gathers partial
 * results, and Write has its own. Operations ask FileOperationFails whether to report an I/O error
 * instead of their result, and those that change the file are logged first.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_fault.h"
#include "platform/posix/posix.h"

namespace platform {
namespace {

using posix::Check;
using posix::Retry;

int OpenFlags(File::Mode mode) {
  switch (mode) {
    case File::Mode::CreateForLog:
    case File::Mode::Create: return O_WRONLY | O_CREAT | O_TRUNC;
    case File::Mode::Append: return O_WRONLY | O_CREAT | O_APPEND;
    case File::Mode::Update: return O_RDWR | O_CREAT;
    default: return O_RDONLY;
  }
}

// `readFrom(n)` reads into the buffer from its n-th byte on.
template <typename ReadFrom>
Result<size_t> Fill(size_t size, ReadFrom readFrom) {
  if (FileOperationFails()) return Status::IoError();
  size_t done = 0;
  // One read may return less than asked, so this goes on until the buffer is full or the file
  // ends. A 10-byte buffer on a 7-byte file reads 7, then 0, and the result is 7, not an error.
  while (done < size) {
    const ssize_t count = Retry([&] { return readFrom(done); });
    if (count < 0) return Status::LastError();
    if (count == 0) break;
    done += count;
  }
  return done;
}

}  // namespace

Result<File> File::Open(const std::filesystem::path& path, Mode mode) {
  if (FileOperationFails()) return Status::IoError();
  // Without O_NONBLOCK, opening a named pipe would wait for its other end.
  const int descriptor = Retry([&] { return open(path.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666); });
  if (descriptor < 0) return Status::LastError();
  // From here on the destructor closes the descriptor, also on the early return below.
  File file(descriptor);
  LogFileOpened(descriptor, path);
  struct stat info;
  // POSIX lets a folder be opened for reading, so it has to be refused here.
  if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) return Status(EISDIR);
  if (mode == Mode::ReadInOrder) posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

File::~File() {
  if (IsOpen()) close(handle_);
}

Result<size_t> File::Read(std::span<uint8_t> buffer) {
  return Fill(buffer.size(), [&](size_t done) { return read(handle_, &buffer[done], buffer.size() - done); });
}

Result<size_t> File::ReadAt(uint64_t offset, std::span<uint8_t> buffer) {
  // pread leaves the file position alone, so ReadAt doesn't disturb a Read or Write that follows.
  return Fill(buffer.size(),
              [&](size_t done) { return pread(handle_, &buffer[done], buffer.size() - done, offset + done); });
}

Status File::Write(std::span<const uint8_t> bytes) {
  LogFileOperation(LoggedOperation::Write, handle_);
  if (FileOperationFails()) return Status::IoError();
  while (!bytes.empty()) {
    const ssize_t count = Retry([&] { return write(handle_, bytes.data(), bytes.size()); });
    if (count < 0) return Status::LastError();
    // A write may take only part of the bytes; the rest goes out in the next round.
    bytes = bytes.subspan(count);
  }
  return {};
}

Status File::Seek(uint64_t offset) {
  return FileOperationFails() ? Status::IoError() : Check(lseek(handle_, offset, SEEK_SET));
}

Result<uint64_t> File::Size() const {
  if (FileOperationFails()) return Status::IoError();
  struct stat info;
  if (fstat(handle_, &info) < 0) return Status::LastError();
  return static_cast<uint64_t>(info.st_size);
}

Status File::Resize(uint64_t size) {
  LogFileOperation(LoggedOperation::Write, handle_);
  // The position moves to the new end as well, and a failed seek leaves the size as it was.
  const Status status = Seek(size);
  return status ? Check(ftruncate(handle_, size)) : status;
}

Status File::Sync() {
  LogFileOperation(LoggedOperation::Sync, handle_);
  return FileOperationFails() ? Status::IoError() : Check(fdatasync(handle_));
}

void File::StartWriting() {
  LogFileOperation(LoggedOperation::StartWriting, handle_);
  // Left alone, Linux begins only once the bytes waiting pass a share of the memory or have waited long.
  sync_file_range(handle_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

Status File::Close() {
  LogFileOperation(LoggedOperation::Close, handle_);
  // The handle is cleared before the result is known, so the destructor won't close the number
  // again, which may by then belong to another file. The real close also comes before the fault
  // check, so a forced failure leaks nothing.
  const Status status = Check(close(std::exchange(handle_, kClosed)));
  return FileOperationFails() ? Status::IoError() : status;
}

}  // namespace platform
