/*
 * Turns Win32 error codes into the portable Status and answers questions about them. LastError
 * reads the thread's last error, so it has to run right after the failed call, before another API
 * call replaces the code.
 */
#include "platform/windows/win32.h"

namespace platform {

Status Status::LastError() {
  const DWORD error = GetLastError();
  // A call can fail without setting a code, and 0 would read as success, so it becomes the I/O
  // error.
  return error != ERROR_SUCCESS ? Status(static_cast<int>(error)) : IoError();
}

Status Status::IoError() { return Status(ERROR_IO_DEVICE); }

Status Status::EndOfFile() { return Status(ERROR_HANDLE_EOF); }

Status Status::InvalidName() { return Status(ERROR_INVALID_NAME); }

bool Status::NotFound() const {
  return code_ == ERROR_FILE_NOT_FOUND || code_ == ERROR_PATH_NOT_FOUND || code_ == ERROR_MOD_NOT_FOUND ||
         code_ == ERROR_DIRECTORY;
}

bool Status::AlreadyExists() const { return code_ == ERROR_ALREADY_EXISTS || code_ == ERROR_FILE_EXISTS; }

bool Status::InUse() const {
  return code_ == ERROR_ACCESS_DENIED || code_ == ERROR_SHARING_VIOLATION || code_ == ERROR_LOCK_VIOLATION;
}

std::string Status::Message() const {
  wchar_t text[512];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code_, 0,
                                      text, std::size(text), nullptr);
  std::string message = win32::Narrow({text, length});
  // System texts end in a full stop and a line break. If nothing else is there, npos + 1 is 0 and
  // the whole text goes, which leads to the numbered message.
  message.erase(message.find_last_not_of(" .\r\n") + 1);
  return message.empty() ? "Error " + std::to_string(static_cast<DWORD>(code_)) : message;
}

}  // namespace platform
