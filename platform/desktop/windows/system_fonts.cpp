#include "platform/desktop/system_fonts.h"

#include <shlobj.h>

#include <array>

#include "platform/windows/win32.h"

namespace platform {
namespace {

// Microsoft YaHei, Yu Gothic and Malgun Gothic, for Chinese, Japanese and Korean letters: a letter comes from the first
// of them that has it.
constexpr std::array kCjkFontFiles = {L"msyh.ttc", L"YuGothR.ttc", L"malgun.ttf"};

std::filesystem::path FontsFolder() {
  wchar_t* text = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &text);
  std::filesystem::path path = SUCCEEDED(result) ? text : L"";
  CoTaskMemFree(text);
  return path;
}

}  // namespace

SystemFont::~SystemFont() {
  if (data_) UnmapViewOfFile(data_);
}

std::optional<SystemFont> SystemFont::Map(const std::filesystem::path& path) {
  const win32::UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (file.get() == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) {
    return std::nullopt;
  }
  // The view keeps the file open once both handles are closed.
  const win32::UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  const void* view = mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
  if (!view) return std::nullopt;
  return SystemFont(static_cast<const std::uint8_t*>(view), static_cast<std::size_t>(size.QuadPart));
}

std::vector<SystemFont> CjkFonts() {
  const std::filesystem::path folder = FontsFolder();
  std::vector<SystemFont> fonts;
  if (folder.empty()) return fonts;
  for (const wchar_t* name : kCjkFontFiles) {
    if (auto font = SystemFont::Map(folder / name)) fonts.push_back(std::move(*font));
  }
  return fonts;
}

}  // namespace platform
