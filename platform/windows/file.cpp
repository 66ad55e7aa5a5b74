/*
 * Implements a file on a Win32 handle that is kept as an integer. Open turns the mode into access,
 * sharing and disposition, both kinds of read go through Fill, and Resize builds on Seek.
 * Operations that can report a failure also ask FileOperationFails, which can make them return an
 * I/O error, and those that change the file are logged with its handle first. Read, Write and Seek
 * share the handle's one position, so their order matters.
 */
#include "platform/file.h"

#include <algorithm>

#include "platform/file_fault.h"
#include "platform/windows/win32.h"

namespace platform {
namespace {

using win32::Check;

constexpr size_t kLargestTransfer = size_t{1} << 30;

struct OpenRequest {
  DWORD access;
  DWORD sharing;
  DWORD disposition;
};

// A reader lets the file be written, moved and deleted; a writer lets it be read and written, as the C library does.
OpenRequest RequestFor(File::Mode mode) {
  constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;
  switch (mode) {
    // Unlike the other modes that write, this one lets no second handle write to the file.
    case File::Mode::CreateForLog: return {GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS};
    case File::Mode::Create: return {GENERIC_WRITE, kShared, CREATE_ALWAYS};
    // With the right to append but not to write elsewhere, the system puts each write at the
    // file's end, wherever the position is. CREATE_ALWAYS empties an existing file; OPEN_ALWAYS
    // keeps its contents.
    case File::Mode::Append: return {FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShared, OPEN_ALWAYS};
    case File::Mode::Update: return {GENERIC_READ | GENERIC_WRITE, kShared, OPEN_ALWAYS};
    default: return {GENERIC_READ, kShared | FILE_SHARE_DELETE, OPEN_EXISTING};
  }
}

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Reads until the buffer is full or the file ends, so a result shorter than the buffer means the
// end was reached, and 0 that nothing was left. Without an offset it reads from the handle's
// position and moves it.
Result<size_t> Fill(HANDLE file, std::span<uint8_t> buffer, std::optional<uint64_t> offset) {
  if (FileOperationFails()) return Status::IoError();
  size_t done = 0;
  while (done < buffer.size()) {
    const uint64_t start = offset.value_or(0) + done;
    OVERLAPPED position = {};
    // The offset travels in two halves: 0x1'0000'0005 becomes a high part of 1 and a low part of
    // 5.
    position.Offset = static_cast<DWORD>(start);
    position.OffsetHigh = static_cast<DWORD>(start >> 32);
    DWORD count = 0;
    const DWORD wanted = std::min(buffer.size() - done, kLargestTransfer);
    // A read at a given offset reports the end of the file as ERROR_HANDLE_EOF, while one at the
    // handle's position succeeds with a count of 0. Both must reach the test of `count` below.
    if (!ReadFile(file, &buffer[done], wanted, &count, offset ? &position : nullptr) &&
        GetLastError() != ERROR_HANDLE_EOF) {
      return Status::LastError();
    }
    if (count == 0) break;
    done += count;
  }
  return done;
}

}  // namespace

Result<File> File::Open(const std::filesystem::path& path, Mode mode) {
  if (FileOperationFails()) return Status::IoError();
  const OpenRequest request = RequestFor(mode);
  const HANDLE handle =
      CreateFileW(path.c_str(), request.access, request.sharing, nullptr, request.disposition,
                  mode == Mode::ReadInOrder ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Status::LastError();
  LogFileOpened(reinterpret_cast<intptr_t>(handle), path);
  return File(reinterpret_cast<intptr_t>(handle));
}

File::~File() {
  if (IsOpen()) CloseHandle(Native(handle_));
}

Result<size_t> File::Read(std::span<uint8_t> buffer) { return Fill(Native(handle_), buffer, std::nullopt); }

// The handle isn't an overlapped one, so this read moves its position too; a Read that follows
// goes on from the end of this one.
Result<size_t> File::ReadAt(uint64_t offset, std::span<uint8_t> buffer) {
  return Fill(Native(handle_), buffer, offset);
}

Status File::Write(std::span<const uint8_t> bytes) {
  LogFileOperation(LoggedOperation::Write, handle_);
  if (FileOperationFails()) return Status::IoError();
  while (!bytes.empty()) {
    DWORD count = 0;
    if (!WriteFile(Native(handle_), bytes.data(), std::min(bytes.size(), kLargestTransfer), &count, nullptr)) {
      return Status::LastError();
    }
    // The system may take fewer bytes than it was offered; the rest goes into the next round.
    bytes = bytes.subspan(count);
  }
  return {};
}

Status File::Seek(uint64_t offset) {
  if (FileOperationFails()) return Status::IoError();
  return Check(SetFilePointerEx(Native(handle_), {.QuadPart = static_cast<LONGLONG>(offset)}, nullptr, FILE_BEGIN));
}

Result<uint64_t> File::Size() const {
  if (FileOperationFails()) return Status::IoError();
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Native(handle_), &size)) return Status::LastError();
  return static_cast<uint64_t>(size.QuadPart);
}

Status File::Resize(uint64_t size) {
  LogFileOperation(LoggedOperation::Write, handle_);
  // SetEndOfFile cuts or extends the file at the current position, so the seek must come first.
  // The position is left at the new end.
  const Status status = Seek(size);
  return status ? Check(SetEndOfFile(Native(handle_))) : status;
}

Status File::Sync() {
  LogFileOperation(LoggedOperation::Sync, handle_);
  return FileOperationFails() ? Status::IoError() : Check(FlushFileBuffers(Native(handle_)));
}

// The system's cache writes behind on its own, within a second of the writes.
void File::StartWriting() { LogFileOperation(LoggedOperation::StartWriting, handle_); }

Status File::Close() {
  if (!IsOpen()) return Status(ERROR_INVALID_HANDLE);
  LogFileOperation(LoggedOperation::Close, handle_);
  // The member is cleared before the result is known, so the destructor can't close the same
  // handle again. The simulated failure is asked for only afterwards, so that the handle is
  // released even then.
  const Status status = Check(CloseHandle(Native(std::exchange(handle_, kClosed))));
  return FileOperationFails() ? Status::IoError() : status;
}

}  // namespace platform
