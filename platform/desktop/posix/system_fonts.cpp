/*
 * Maps font files into memory for reading and collects those of the CJK list that could be mapped;
 * each mapping belongs to one `SystemFont`, which unmaps it when destroyed.
 */
#include "platform/desktop/system_fonts.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "platform/posix/posix.h"

namespace platform {
namespace {

// Debian's fonts-wqy-microhei, which holds Han, kana and Hangul in one file.
constexpr std::array kCjkFontFiles = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};

}  // namespace

SystemFont::~SystemFont() {
  // A moved-from font holds null, so the mapping is released only once.
  if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
}

std::optional<SystemFont> SystemFont::Map(const std::filesystem::path& path) {
  const int file = posix::Retry([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (file < 0) return std::nullopt;
  struct stat status {};
  void* data = MAP_FAILED;
  if (fstat(file, &status) == 0 && status.st_size > 0) {
    data = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, file, 0);
  }
  // The mapping outlives its descriptor, so the file is closed here on success and failure alike.
  close(file);
  if (data == MAP_FAILED) return std::nullopt;
  return SystemFont(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(status.st_size));
}

std::vector<SystemFont> CjkFonts() {
  std::vector<SystemFont> fonts;
  for (const char* path : kCjkFontFiles) {
    if (auto font = SystemFont::Map(path)) fonts.push_back(std::move(*font));
  }
  return fonts;
}

}  // namespace platform
