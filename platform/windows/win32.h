#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

// Shared by the Windows back end.
namespace platform::win32 {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

inline Status Check(BOOL succeeded) { return succeeded ? Status() : Status::LastError(); }

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace platform::win32
