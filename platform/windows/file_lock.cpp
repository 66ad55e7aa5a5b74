#include "platform/file_lock.h"

#include "platform/file_fault.h"
#include "platform/windows/win32.h"

namespace platform {

// Opened without sharing, the file can't be opened again until its handle closes, and closing it deletes it.
Result<FileLock> FileLock::Take(const std::filesystem::path& path) {
  if (FileOperationFails()) return Status::IoError();
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Status::LastError();
  return FileLock(reinterpret_cast<intptr_t>(handle), path);
}

// No other handle may share it, so there is no delete pending either.
bool FileLock::Refused(Status status) { return status.Code() == ERROR_SHARING_VIOLATION; }

void FileLock::Release() {
  if (IsHeld()) CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kNone)));
}

}  // namespace platform
