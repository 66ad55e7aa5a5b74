/*
 * Wraps the system's process and shell services for portable callers: text crosses as UTF-8 and is
 * converted by win32::Wide and win32::Narrow at the call. The functions share no state of their
 * own, and report failure as an empty value, nullopt or false, except SetEnvironment, which
 * reports nothing.
 */
#include "platform/system.h"

#include "platform/command_line.h"
#include "platform/windows/win32.h"

#include <shellapi.h>
#include <shlobj.h>

namespace platform {
namespace {

// In UTF-16 units.
constexpr DWORD kLongestPath = 32768;

}  // namespace

std::filesystem::path ExecutablePath() {
  std::wstring path(kLongestPath, L'\0');
  return path.substr(0, GetModuleFileNameW(nullptr, path.data(), kLongestPath));
}

std::filesystem::path KnownFolderPath(KnownFolder folder) {
  wchar_t* text = nullptr;
  const HRESULT result = SHGetKnownFolderPath(
      folder == KnownFolder::Documents ? FOLDERID_Documents : FOLDERID_RoamingAppData, 0, nullptr, &text);
  std::filesystem::path path = SUCCEEDED(result) ? text : L"";
  // The buffer is the caller's to free even when the call failed; null is accepted.
  CoTaskMemFree(text);
  return path;
}

std::optional<std::string> GetEnvironment(const char* name) {
  const std::wstring wideName = win32::Wide(name);
  // Without a buffer the call returns the size with the terminator, with one it returns the length
  // without: "abc" gives 4, then 3. A missing variable gives 0.
  std::wstring value(GetEnvironmentVariableW(wideName.c_str(), nullptr, 0), L'\0');
  if (value.empty()) return std::nullopt;
  value.resize(GetEnvironmentVariableW(wideName.c_str(), value.data(), value.size()));
  return win32::Narrow(value);
}

void SetEnvironment(const char* name, std::optional<std::string_view> value) {
  // A null value deletes the variable. The temporary wide strings live until the call returns.
  SetEnvironmentVariableW(win32::Wide(name).c_str(), value ? win32::Wide(*value).c_str() : nullptr);
}

bool OpenWithShell(std::string_view target) {
  constexpr INT_PTR kLastErrorResult = 32;
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", win32::Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > kLastErrorResult;
}

std::string CommandLine() {
  const std::wstring_view line = GetCommandLineW();
  // Skips the program's own name, which may be quoted because of spaces: "C:\a b\x.exe" -v leaves
  // " -v", the leading space included. An unquoted name with nothing after it finds no end and
  // gives an empty string.
  size_t end = line.starts_with(L'"') ? line.find(L'"', 1) : line.find_first_of(L" \t");
  if (end == std::wstring_view::npos) return {};
  if (line[end] == L'"') ++end;
  return win32::Narrow(line.substr(end));
}

}  // namespace platform
