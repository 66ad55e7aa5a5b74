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

// A function of kernel32.dll that older systems lack; null there.
template <typename FunctionPointer>
FunctionPointer FindKernelFunction(const char* name) {
  return reinterpret_cast<FunctionPointer>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace platform::win32
