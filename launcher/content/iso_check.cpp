/*
 * Decides whether a disc image holds the supported game, by listing its files, reading the
 * executable and comparing its title ID and CRC. Judge stops at the first obstacle, but what it
 * learned until then stays in the result for the rejection's text.
 */
#include "launcher/content/iso_check.h"

#include <algorithm>

#include "base/build_info.h"
#include "base/crc32.h"
#include "base/text.h"
#include "launcher/content/game_folders.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

using Code = IsoCheck::Code;

// Fills in what it learns on the way.
Code Judge(IsoCheck& check) {
  const DiscResult read = ReadDiscImage(check.path, check.listing);
  if (read != DiscResult::Listed) return read == DiscResult::NotADisc ? Code::NotADisc : Code::Unreadable;

  const auto file = std::ranges::find_if(check.listing.files, IsGameExecutable);
  if (file == check.listing.files.end()) return Code::NoExecutable;
  const std::optional<base::Bytes> executable = ReadDiscFile(check.path, *file);
  if (!executable) return Code::Unreadable;

  check.titleId = XexTitleId(*executable);
  check.crc32 = base::Crc32(*executable);
  // The title ID is compared first, since a CRC that differs means another version only if the
  // game is the right one.
  if (check.titleId != build::kTitleId) return Code::OtherGame;
  return check.crc32 == build::kExpectedXexCrc32 ? Code::Supported : Code::OtherVersion;
}

}  // namespace

IsoCheck CheckIso(const std::filesystem::path& image) {
  IsoCheck check{.path = image};
  // If the image cannot be examined, fileSize keeps its default and the check still goes on.
  if (const auto info = platform::Examine(image)) check.fileSize = static_cast<int64_t>(info->size);
  check.code = Judge(check);
  return check;
}

// Compares the whole path, so "DEFAULT.XEX" matches but the same name inside a sub-folder does
// not.
bool IsGameExecutable(const DiscFile& file) { return base::EqualsIgnoringCase(file.path, kGameExecutableName); }

}  // namespace launcher
