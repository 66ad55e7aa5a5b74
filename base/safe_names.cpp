/*
 * Both tests work on the text alone and never ask the file system. One judges a single element by
 * Windows's naming rules, the other a whole relative path, whose two kinds of slash are made alike
 * before it is split.
 */
#include "base/safe_names.h"

#include <algorithm>

#include "base/text.h"

namespace base {
namespace {

bool IsReservedCharacter(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // control characters, so UTF-8 names would fail.
  return static_cast<unsigned char>(c) < ' ' || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
}

// Windows opens the device whatever extension follows its name.
bool NamesDevice(std::string_view name) {
  constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  std::string stem = AsciiLower(name.substr(0, name.find('.')));
  // "con .txt" is cut to "con " and then "con". For a stem of blanks alone, npos + 1 wraps to 0
  // and everything goes.
  stem.erase(stem.find_last_not_of(' ') + 1);
  const bool port =
      stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
  return port || std::ranges::find(kDevices, stem) != std::end(kDevices);
}

}  // namespace

bool WindowsAcceptsName(std::string_view name) {
  return !name.empty() && name.back() != '.' && name.back() != ' ' && std::ranges::none_of(name, IsReservedCharacter) &&
         !NamesDevice(name);
}

bool StaysInsideFolder(std::string_view relativePath) {
  std::string path(relativePath);
  std::ranges::replace(path, '\\', '/');
  if (path.starts_with('/') || path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
    return false;
  // Windows drops an element's final blanks, so ".. " is ".." too.
  return std::ranges::none_of(Split(path, '/'), [](std::string_view element) {
    return element.starts_with("..") && Trim(element, ". ").empty();
  });
}

}  // namespace base
