#pragma once

#include <fmt/format.h>

#include "launcher/ui/image.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "tests/support/files.h"

namespace test {

// Wednesday, 15 January 2025, 12:00 UTC.
inline constexpr int64_t kWednesdayNoon = 1'736'942'400;
inline constexpr int64_t kHour = 3600, kDay = 24 * kHour;

struct ScopedTimeZone {
  explicit ScopedTimeZone(const char* zone) { platform::SetTimeZone(zone); }
  ~ScopedTimeZone() { platform::SetTimeZone(nullptr); }
};

// Green, with red bands at both ends where it is wider than high.
[[nodiscard]] inline bool WritePicture(const std::filesystem::path& path, int width, int height) {
  launcher::RgbaImage image{.width = width, .height = height};
  for (int pixel = 0; pixel < width * height; ++pixel) {
    const int x = pixel % width, band = (width - height) / 2;
    const bool red = x < band || x >= width - band;
    image.pixels.insert(image.pixels.end(), {uint8_t(red ? 200 : 40), uint8_t(red ? 40 : 160), 90, 255});
  }
  return platform::CreateFolders(path.parent_path()) && launcher::WritePng(path, image);
}

// "Feat 1" and so on, worth 10 G, 20 G, …; the third and the fourth are secrets.
[[nodiscard]] inline std::string SampleList(int count) {
  std::string list;
  for (int id = 1; id <= count; ++id) {
    list += fmt::format(
        "[[achievements]]\nid = {0}\ngamerscore = {0}0\nflags = {1}\nicon = '5D4E0711/icon.png'\n"
        "label = {{ en = 'Feat {0}', de = 'Tat {0}' }}\ndescription = {{ en = 'You did {0}.' }}\n"
        "unachieved_description = {{ en = 'Do {0}.' }}\n",
        id, id == 3 || id == 4 ? 0 : 8);
  }
  return list;
}

}  // namespace test
