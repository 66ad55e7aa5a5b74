#pragma once

#include "launcher/content/disc_image.h"

namespace launcher {

struct IsoCheck {
  enum class Code { Supported, Unreadable, NotADisc, NoExecutable, OtherGame, OtherVersion };

  Code code = Code::Unreadable;
  std::filesystem::path path;
  int64_t fileSize = -1;
  DiscListing listing;
  // Of the executable; 0 when it was not read.
  uint32_t titleId = 0;
  uint32_t crc32 = 0;
};

// Whether the image holds the one release of the game that this build was made from.
[[nodiscard]] IsoCheck CheckIso(const std::filesystem::path& image);

[[nodiscard]] bool IsGameExecutable(const DiscFile& file);

}  // namespace launcher
