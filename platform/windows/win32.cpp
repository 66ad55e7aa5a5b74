/*
 * Converts between the UTF-8 of the portable code and the UTF-16 of Windows, for plain text and
 * for paths. Both directions size the buffer for the worst case, convert once and cut it to the
 * returned length, so empty or failed input gives an empty string.
 */
#include "platform/windows/win32.h"

#include "platform/path.h"

namespace platform {

std::wstring win32::Wide(std::string_view utf8) {
  // No text has more UTF-16 units than UTF-8 bytes.
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  return wide;
}

std::string win32::Narrow(std::wstring_view wide) {
  // A surrogate pair takes two units and becomes 4 bytes, within the 6 allowed for it.
  constexpr size_t kMostBytesPerUnit = 3;
  std::string utf8(wide.size() * kMostBytesPerUnit, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                                  static_cast<int>(utf8.size()), nullptr, nullptr));
  return utf8;
}

std::filesystem::path ToPath(std::string_view utf8) { return win32::Wide(utf8); }

std::string ToUtf8(const std::filesystem::path& path) { return win32::Narrow(path.native()); }

std::filesystem::path FindIgnoringCase(const std::filesystem::path& folder, const std::filesystem::path& relative) {
  // Windows file systems ignore case by default, so no search is needed.
  return folder / std::filesystem::path(relative).make_preferred();
}

}  // namespace platform
