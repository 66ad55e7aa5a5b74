/*
 * Builds the paths of the content folders and list files below one title folder, and reads and
 * writes those lists as lines of text. Reads go through ReadList and writes through ReplaceList,
 * which take the same lock. The lock covers a single read or a single write, so a change made by
 * reading a list and writing it back is two steps, and two such changes to one list have to be
 * kept apart by the callers. Functions that change a list read it first and stop when that gives
 * nullopt.
 */
#include "launcher/content/dlc_files.h"

#include <fmt/format.h>

#include <mutex>

#include "base/build_info.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "launcher/content/game_folders.h"
#include "launcher/shell/log.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr char kSharedByAllUsers[] = "0000000000000000";
constexpr char kMarketplaceContent[] = "00000002";

constexpr std::string_view kLibraryComment = "# The DLC page's folder and the player's choices (paths in the folder).";
constexpr std::string_view kFolderKey = "folder=";
constexpr std::string_view kOnKey = "on=";
constexpr std::string_view kOffKey = "off=";

// Windows refuses to replace a list while another thread has it open.
std::mutex listAccess;

// The title ID is padded to eight uppercase hex digits, so 0x1A2B would give the folder
// "00001A2B".
fs::path TitleFolder(const fs::path& installation) {
  return ContentRoot(installation) / kSharedByAllUsers / fmt::format("{:08X}", build::kTitleId);
}

// The lines that are not empty once the given characters are taken off their ends.
std::optional<std::vector<std::string>> ReadList(const fs::path& path, std::string_view trailing) {
  const std::lock_guard lock(listAccess);
  auto text = base::ReadWholeText(path);
  // A missing file goes on with no text and ends as an empty list. Any other failure gives
  // nullopt, so that callers can tell "no choices yet" from "choices out of reach".
  if (!text && !text.GetStatus().NotFound()) {
    LogLine("DLC: could not read %s: %s", platform::ToUtf8(path).c_str(), text.GetStatus().Message().c_str());
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (std::string_view line : base::Split(text ? std::string_view(*text) : std::string_view(), '\n')) {
    // For a line made up of trailing characters alone, find_last_not_of gives npos, and npos + 1
    // wraps to 0, which leaves an empty line to drop. For "on=a\r" it gives 3, and four characters
    // stay.
    line = line.substr(0, line.find_last_not_of(trailing) + 1);
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

platform::Status ReplaceList(const fs::path& path, std::string_view text) {
  const std::lock_guard lock(listAccess);
  if (text.empty()) {
    const platform::Status removed = platform::Remove(path);
    // The aim is that no list is there, so one that was missing already counts as success.
    return removed.NotFound() ? platform::Status() : removed;
  }
  (void)platform::CreateFolders(path.parent_path());
  // The result of creating the folder is dropped, because the status of this write is what the
  // caller gets.
  return base::WriteWholeFile(path, text);
}

void AppendLine(std::string& text, std::string_view key, std::string_view value = {}) {
  text.append(key).append(value).append(kListLineEnd);
}

}  // namespace

fs::path DlcContentFolder(const fs::path& installation) { return TitleFolder(installation) / kMarketplaceContent; }

fs::path DisabledDlcFolder(const fs::path& installation) { return TitleFolder(installation) / "Disabled DLC"; }

fs::path CopyHeaderPath(const fs::path& installation, std::string_view copy) {
  return platform::WithSuffix(TitleFolder(installation) / "Headers" / kMarketplaceContent / platform::ToPath(copy),
                              ".header");
}

fs::path DlcLibraryFilePath(const fs::path& installation) { return TitleFolder(installation) / "dlc_library.txt"; }

fs::path TurnedOnListPath(const fs::path& installation) {
  return DisabledDlcFolder(installation) / "turned on by the player.txt";
}

fs::path ContentPackagesPath(const fs::path& installation) {
  return TitleFolder(installation) / "content_packages.txt";
}

// Either character of the line end is enough to refuse the text, so a lone "\n" or a lone "\r"
// doesn't fit.
bool FitsOnListLine(std::string_view text) { return text.find_first_of(kListLineEnd) == std::string_view::npos; }

bool WriteDlcList(const fs::path& path, std::string_view text) {
  const platform::Status status = ReplaceList(path, text);
  if (!status) LogLine("DLC: could not write %s: %s", platform::ToUtf8(path).c_str(), status.Message().c_str());
  return static_cast<bool>(status);
}

std::optional<DlcLibraryFile> ReadDlcLibraryFile(const fs::path& installation) {
  // Spaces are not taken off here, since a path's own trailing space belongs to the key that
  // packages are looked up by.
  const auto lines = ReadList(DlcLibraryFilePath(installation), "\r");
  if (!lines) return std::nullopt;
  DlcLibraryFile library;
  // Lines with none of the three keys, such as the leading comment, are passed over. A value is
  // what follows the prefix, so a path may itself contain "=". If several lines name a folder, the
  // last one counts.
  for (const std::string& line : *lines) {
    if (line.starts_with(kFolderKey)) library.folder = platform::ToPath(line.substr(kFolderKey.size()));
    if (line.starts_with(kOnKey)) library.onList.insert(line.substr(kOnKey.size()));
    if (line.starts_with(kOffKey)) library.offList.insert(line.substr(kOffKey.size()));
  }
  return library;
}

// The comment line keeps the text from being empty, so saving a library without a folder or
// choices still leaves a file instead of deleting it.
bool WriteDlcLibraryFile(const fs::path& installation, const DlcLibraryFile& library) {
  std::string text;
  AppendLine(text, kLibraryComment);
  AppendLine(text, kFolderKey, platform::ToUtf8(library.folder));
  for (const std::string& key : library.onList) AppendLine(text, kOnKey, key);
  for (const std::string& key : library.offList) AppendLine(text, kOffKey, key);
  return WriteDlcList(DlcLibraryFilePath(installation), text);
}

bool SetDlcLibraryFolder(const fs::path& installation, const fs::path& folder) {
  if (!FitsOnListLine(platform::ToUtf8(folder))) {
    LogLine("DLC: a folder with a line break in its path can't be the DLC folder");
    return false;
  }
  std::optional<DlcLibraryFile> library = ReadDlcLibraryFile(installation);
  if (!library) return false;
  library->folder = folder;
  return WriteDlcLibraryFile(installation, *library);
}

fs::path DlcLibraryFolder(const fs::path& installation) {
  return ReadDlcLibraryFile(installation).value_or(DlcLibraryFile()).folder;
}

std::optional<std::set<std::string>> ReadTurnedOnList(const fs::path& installation) {
  const auto lines = ReadList(TurnedOnListPath(installation), " \r");
  if (!lines) return std::nullopt;
  return std::set<std::string>(lines->begin(), lines->end());
}

bool WriteTurnedOnList(const fs::path& installation, const std::set<std::string>& copies) {
  std::string text;
  // Without copies the text stays empty and the file is deleted, which ReadTurnedOnList then reads
  // back as an empty set.
  for (const std::string& copy : copies) AppendLine(text, copy);
  return WriteDlcList(TurnedOnListPath(installation), text);
}

}  // namespace launcher
