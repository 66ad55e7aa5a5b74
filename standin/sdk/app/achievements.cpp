/*
 * Writes a title's achievement list as a TOML file, with a folder of PNG icons next to it. The
 * title id becomes eight hex digits that name both. WriteFiles carries one status through its
 * steps, so the first failure skips the remaining writes, and the public function logs the
 * outcome.
 */
#include "standin/sdk/app/achievements.h"

#include <rex/filesystem.h>
#include <rex/logging.h>
#include <stb_image_write.h>

#include <cmath>

#include "base/whole_file.h"
#include "platform/file_system.h"

namespace rex {
namespace {

constexpr int kShownWhileLocked = 8;
constexpr uint32_t kTitleColor = 0xE0483C;

struct Translated {
  std::string_view english;
  std::string_view german;
};

struct Achievement {
  uint32_t id;
  int gamerscore;
  int flags;
  uint32_t color;  // 0xRRGGBB
  Translated label;
  Translated description;
  Translated unachievedDescription;
};

// clang-format off
constexpr Achievement kAchievements[] = {
    {1, 10, kShownWhileLocked, 0x3CB45A, {"Sound Check", "Soundcheck"},
     {"You finished a song.", "Du hast einen Song beendet."}, {"Finish a song.", "Beende einen Song."}},
    {2, 25, kShownWhileLocked, 0xF0C832, {"Steady Hands", "Ruhige Hände"},
     {"You hit 100 notes in a row.", "Du hast 100 Noten in Folge getroffen."},
     {"Hit 100 notes in a row.", "Triff 100 Noten in Folge."}},
    {3, 50, kShownWhileLocked, 0x3C82E6, {"Full House", "Volles Haus"},
     {"You played with a band of four.", "Du hast zu viert gespielt."},
     {"Play with a band of four.", "Spiele zu viert."}},
    {4, 15, 0, 0xF08C28, {"Encore", "Zugabe"},
     {"You stayed for one more song.", "Du bist für einen weiteren Song geblieben."}, {"", ""}},
};
// clang-format on

// A record of that colour, as a PNG file.
base::Bytes DrawIcon(uint32_t color) {
  // The centre is 31.5, between pixels 31 and 32, which keeps the disc symmetric in an even-sized
  // picture.
  constexpr int kSize = 64, kChannels = 3;
  constexpr double kCentre = (kSize - 1) / 2.0, kRadius = 27, kHoleRadius = 6;
  constexpr uint32_t kBackground = 0x1C1C24;
  base::Bytes pixels;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double distance = std::hypot(x - kCentre, y - kCentre);
      // Pixel (31, 31) is about 0.7 from the centre, inside the hole, and so gets the background,
      // as do the corners beyond 27.
      const uint32_t rgb = distance < kRadius && distance > kHoleRadius ? color : kBackground;
      // Red goes first, as the PNG writer expects: 0x3CB45A becomes 3C, B4, 5A.
      for (const int shift : {16, 8, 0}) pixels.push_back(static_cast<uint8_t>(rgb >> shift));
    }
  }

  base::Bytes png;
  // It captures nothing, so that it converts to the plain function pointer stb takes; the target
  // comes in as the context pointer.
  const auto append = [](void* file, void* data, int size) {
    base::Append(*static_cast<base::Bytes*>(file), {static_cast<const uint8_t*>(data), static_cast<size_t>(size)});
  };
  // The last argument is the length of a row in bytes, 64 * 3 = 192, as the rows have no padding.
  stbi_write_png_to_func(append, &png, kSize, kSize, kChannels, pixels.data(), kSize * kChannels);
  return png;
}

// Gives a line such as label = { en = "Encore", de = "Zugabe" }; doubled braces print as one.
// Texts aren't escaped, so they must hold no quotes or backslashes.
std::string TextLine(std::string_view key, const Translated& text) {
  return fmt::format("{} = {{ en = \"{}\", de = \"{}\" }}\n", key, text.english, text.german);
}

// In TOML the keys after an [[achievements]] header belong to that entry, so the text lines must
// follow its numbers directly.
std::string ListEntry(const Achievement& achievement, std::string_view icon) {
  return fmt::format("\n[[achievements]]\nid = {}\ngamerscore = {}\nflags = {}\nicon = \"{}\"\n", achievement.id,
                     achievement.gamerscore, achievement.flags, icon) +
         TextLine("label", achievement.label) + TextLine("description", achievement.description) +
         TextLine("unachieved_description", achievement.unachievedDescription);
}

// The list comes last, so that whoever finds it finds its icons too.
platform::Status WriteFiles(const std::filesystem::path& folder, const std::string& title) {
  platform::Status status = platform::CreateFolders(folder / title);
  if (status) status = base::WriteWholeFile(folder / title / "title.png", DrawIcon(kTitleColor));

  // This key must stand before the first [[achievements]] header, or it would become part of that
  // entry.
  std::string list = "default_language = \"en\"\n";
  for (const Achievement& achievement : kAchievements) {
    // Relative to the folder, and the same string for the file and the list, so that the two can't
    // differ.
    const std::string icon = fmt::format("{}/{}.png", title, achievement.id);
    if (status) status = base::WriteWholeFile(folder / icon, DrawIcon(achievement.color));
    // The text grows even after a failed write, but it reaches the disk only if the icons did.
    list += ListEntry(achievement, icon);
  }
  return status ? base::WriteWholeFile(folder / (title + ".info.toml"), list) : status;
}

}  // namespace

bool WriteAchievementList(const std::filesystem::path& folder, uint32_t titleId) {
  // Padded with zeros: 0x1234 gives "00001234".
  const platform::Status status = WriteFiles(folder, fmt::format("{:08X}", titleId));
  if (status) {
    LogInfo("[runtime] The achievement list was written to {}", path_to_utf8(folder));
  } else {
    LogError("[runtime] The achievement list could not be written to {}: {}", path_to_utf8(folder), status.Message());
  }
  return static_cast<bool>(status);
}

}  // namespace rex
