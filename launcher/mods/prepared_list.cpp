/*
 * Keeps a pack's record as text, one line per patch, and decides from it whether a patch still has
 * to be applied. Reading fills the maps, Record changes one path's entry, and writing rebuilds the
 * whole file from the maps. PatchStatus compares the recorded stamps with those of the files now
 * on disk. The maps are joined by the lower-case path, so each key in okLines or differsLines
 * needs its spelling in paths.
 */
#include "launcher/mods/prepared_list.h"

#include <fmt/core.h>

#include <sstream>

#include "base/text.h"
#include "base/whole_file.h"
#include "launcher/mods/pack_files.h"
#include "launcher/texts/dates.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// ReadLine skips this line because its first word, "#", is no known kind.
constexpr char kHeading[] =
    "# The files the launcher made from this pack's patches (Mods > Packs). Deleted, they are made again.\n";

// Size before time, the order in which WritePreparedList puts them.
std::istream& operator>>(std::istream& words, FileStamp& stamp) { return words >> stamp.size >> stamp.writeTime; }

// The path takes the rest of the line.
template <typename Line>
void KeepLine(std::istream& words, const Line& line, std::map<std::string, Line>& lines, PreparedList& list) {
  std::string path;
  // Drops a line without a path, and also one whose numbers didn't parse, since the stream is then
  // already in a failed state. Spaces in a path survive: "ok 10 20 30 ab My Songs/a.mid" gives "My
  // Songs/a.mid".
  if (!std::getline(words >> std::ws, path)) return;
  const std::string key = base::AsciiLower(path);
  // Of two lines of the same kind for one path, the later one wins.
  lines[key] = line;
  list.paths[key] = path;
}

void ReadLine(std::string_view line, PreparedList& list) {
  std::istringstream words{std::string(line)};
  std::string kind;
  words >> kind;
  if (kind == "ok") {
    PreparedList::Made made;
    words >> made.patch >> made.resultSize >> made.resultSha256;
    KeepLine(words, made, list.okLines, list);
  } else if (kind == "differs") {
    PreparedList::Differs differs;
    words >> differs.patch >> differs.gameFile;
    KeepLine(words, differs, list.differsLines, list);
  }
}

}  // namespace

FileStamp FileStamp::Of(const fs::path& path) {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, kFileTimeTicksPerSecond>>;
  const auto info = platform::Examine(path);
  if (!info) return {};
  // Counts in FILETIME's own ticks from 1970, then moves the origin to that of FILETIME. Rounding
  // down treats times before 1970 the same way as later ones.
  const int64_t since1970 = std::chrono::floor<Ticks>(info->modified.time_since_epoch()).count();
  return {info->size, since1970 + static_cast<int64_t>(kFileTimeOf1970)};
}

void PreparedList::Record(const std::string& relative, Made made) {
  const std::string key = base::AsciiLower(relative);
  paths[key] = relative;
  // Removes the opposite finding, so that the path isn't written out under both kinds.
  differsLines.erase(key);
  okLines[key] = std::move(made);
}

void PreparedList::Record(const std::string& relative, Differs differs) {
  const std::string key = base::AsciiLower(relative);
  paths[key] = relative;
  okLines.erase(key);
  differsLines[key] = differs;
}

fs::path PreparedListPath(const fs::path& packFolder) { return platform::FindIgnoringCase(packFolder, "prepared.txt"); }

PreparedList ReadPreparedList(const fs::path& packFolder) {
  const std::string text = base::ReadWholeText(PreparedListPath(packFolder)).ValueOr({});
  PreparedList list;
  for (const std::string_view line : base::SplitLines(text)) ReadLine(line, list);
  return list;
}

bool WritePreparedList(const fs::path& packFolder, const PreparedList& list) {
  std::string text = kHeading;
  for (const auto& [key, made] : list.okLines) {
    // The path goes last because it may contain spaces. at() throws for a key without a spelling,
    // which KeepLine and Record prevent by setting both together.
    text += fmt::format("ok {} {} {} {} {}\n", made.patch.size, made.patch.writeTime, made.resultSize,
                        made.resultSha256, list.paths.at(key));
  }
  for (const auto& [key, differs] : list.differsLines) {
    text += fmt::format("differs {} {} {} {} {}\n", differs.patch.size, differs.patch.writeTime, differs.gameFile.size,
                        differs.gameFile.writeTime, list.paths.at(key));
  }
  return static_cast<bool>(base::WriteWholeFile(PreparedListPath(packFolder), text));
}

PatchState PatchStatus(const fs::path& packFolder, const fs::path& gameDataFolder, const std::string& relative,
                       const PatchHeader& header, const PreparedList& list) {
  const std::string key = base::AsciiLower(relative);
  const FileStamp patch = FileStamp::Of(PatchPath(packFolder, relative));
  // The record counts while the patch file is unchanged and its header claims the recorded size.
  // The result must also still be there at that size: one recorded with 500 bytes that now has 480
  // is made again.
  if (const auto made = list.okLines.find(key);
      made != list.okLines.end() && made->second.patch == patch && made->second.resultSize == header.resultSize) {
    const FileStamp result = FileStamp::Of(PatchResultPath(packFolder, relative));
    if (result.Readable() && result.size == header.resultSize) return PatchState::UpToDate;
  }
  // Without the game's folder there is no base to compare, so the patch counts as work to do.
  if (gameDataFolder.empty()) return PatchState::MustBeApplied;

  const FileStamp gameFile = FileStamp::Of(PatchBasePath(gameDataFolder, relative));
  // A wrong size proves a mismatch without hashing the file.
  if (!gameFile.Readable() || gameFile.size != header.baseSize) return PatchState::GameFileDiffers;
  const auto differs = list.differsLines.find(key);
  // An earlier mismatch holds while both files keep their stamps. A changed game file or a
  // replaced patch gets another try.
  const bool knownToDiffer =
      differs != list.differsLines.end() && differs->second.patch == patch && differs->second.gameFile == gameFile;
  return knownToDiffer ? PatchState::GameFileDiffers : PatchState::MustBeApplied;
}

}  // namespace launcher
