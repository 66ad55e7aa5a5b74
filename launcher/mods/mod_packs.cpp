/*
 * Reads the mod packs and keeps enabled.txt in step with them. ReadModPacks lists the folders,
 * sorts them, marks those that the list names and rewrites the list when some of its entries no
 * longer hold. Any read that fails for a reason other than absence marks the reading incomplete,
 * and WriteEnabledList then refuses, so packs that weren't seen are not dropped from the file.
 * SetModPackOn changes one flag and writes the list at once.
 */
#include "launcher/mods/mod_packs.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/text.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "launcher/content/game_folders.h"
#include "launcher/mods/pack_reader.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// It must start with # and end with a line break: ReadEnabledList skips such lines, and the first
// folder is appended right behind it.
constexpr char kEnabledListHeading[] =
    "# The mod packs on (the launcher's Mods > Packs): a folder of this one a line, in load order, a later one's file "
    "winning. Read by the game when it starts.\n";

// A missing file or folder is known to hold nothing.
bool HidesSomething(platform::Status status) { return !status && !status.NotFound(); }

void ReadPackFolders(ModPacks& packs, const fs::path& gameDataFolder) {
  const platform::Listing listing = platform::ListFolder(packs.modsFolder);
  packs.incomplete |= HidesSomething(listing.status);
  for (const platform::FolderEntry& entry : listing.entries) {
    if (entry.name.starts_with('.')) continue;
    const auto info = platform::Examine(entry.path);
    packs.incomplete |= HidesSomething(info.GetStatus());
    // The type from the listing stands in only when the entry couldn't be examined.
    if ((info ? info->type : entry.type) == platform::FileType::Folder) {
      packs.packs.push_back(ReadModPack(entry.path, gameDataFolder));
    }
  }
}

std::set<std::string> ReadEnabledList(ModPacks& packs) {
  const platform::Result<std::string> text = base::ReadWholeText(packs.modsFolder / kEnabledListName);
  packs.incomplete |= HidesSomething(text.GetStatus());
  // A set, so that a folder listed twice counts once when ReadModPacks compares the sizes.
  std::set<std::string> folders;
  if (!text) return folders;
  for (std::string_view line : base::Split(*text, '\n')) {
    line = base::WithoutByteOrderMark(base::Trim(line));
    if (!line.empty() && !line.starts_with('#')) folders.emplace(line);
  }
  return folders;
}

}  // namespace

fs::path ModsFolder(const fs::path& launcherFolder) { return ContentRoot(launcherFolder) / "Mods"; }

ModPacks ReadModPacks(const fs::path& launcherFolder) {
  ModPacks packs{.modsFolder = ModsFolder(launcherFolder)};
  ReadPackFolders(packs, GameDataRoot(launcherFolder));
  SortModPacks(packs.packs);

  const std::set<std::string> listed = ReadEnabledList(packs);
  for (ModPack& pack : packs.packs) {
    if (!listed.contains(pack.folder)) continue;
    pack.on = pack.state == ModPackState::Ready || pack.state == ModPackState::Unreadable;
    if (!pack.on) packs.switchedOff.push_back(pack.folder);
  }
  // Only listed packs are on, so the counts differ exactly when an entry has no pack or its pack
  // can't be on. With three listed, one deleted and one that needs preparing, 1 differs from 3 and
  // the list is rewritten with one.
  if (CountPacksOn(packs) != listed.size()) (void)WriteEnabledList(packs);  // the next reading tries again
  return packs;
}

bool WriteEnabledList(const ModPacks& packs) {
  if (packs.incomplete) return false;
  std::string text = kEnabledListHeading;
  // Written in the order of the vector, which must already be sorted for the file to be in load
  // order.
  for (const ModPack& pack : packs.packs) {
    if (pack.on) text += pack.folder + '\n';
  }
  (void)platform::CreateFolders(packs.modsFolder);
  // The result of CreateFolders can be ignored, because without the folder this write fails as
  // well.
  return static_cast<bool>(base::WriteWholeFile(packs.modsFolder / kEnabledListName, text));
}

bool SetModPackOn(const fs::path& launcherFolder, ModPacks& packs, size_t index, bool on) {
  if (index >= packs.packs.size() || (on && packs.packs[index].state != ModPackState::Ready)) return false;
  packs.modsFolder = ModsFolder(launcherFolder);
  // The flag changes first because WriteEnabledList builds the file from the flags. It is put back
  // if the write fails.
  const bool wasOn = std::exchange(packs.packs[index].on, on);
  if (WriteEnabledList(packs)) return true;
  packs.packs[index].on = wasOn;
  return false;
}

size_t CountPacksOn(const ModPacks& packs) { return std::ranges::count(packs.packs, true, &ModPack::on); }

std::optional<size_t> FindModPack(const ModPacks& packs, std::string_view folder) {
  const auto found = std::ranges::find(packs.packs, folder, &ModPack::folder);
  return found == packs.packs.end() ? std::nullopt : std::optional<size_t>(found - packs.packs.begin());
}

std::vector<std::optional<size_t>> FindPackOverlaps(const ModPacks& packs) {
  std::vector<std::optional<size_t>> overlaps(packs.packs.size());
  // Maps a file to the first pack on that has it. The keys point into the packs' own strings,
  // which outlive the map.
  std::map<std::string_view, size_t> owners;
  for (size_t index = 0; index < packs.packs.size(); ++index) {
    if (!packs.packs[index].on) continue;
    for (const std::string& file : packs.packs[index].files) {
      const size_t owner = owners.try_emplace(file, index).first->second;
      if (owner == index) continue;
      // Only the first overlap is kept. If packs 0, 1 and 2 share a file, 0 gets 1, while 1 and 2
      // both get 0.
      if (!overlaps[index]) overlaps[index] = owner;
      if (!overlaps[owner]) overlaps[owner] = index;
    }
  }
  return overlaps;
}

bool ModPackLess(const ModPack& a, const ModPack& b) {
  // The exact name breaks ties, so "Songs" comes before "songs" on every reading.
  return std::pair(base::AsciiLower(a.folder), a.folder) < std::pair(base::AsciiLower(b.folder), b.folder);
}

void SortModPacks(std::vector<ModPack>& packs) { std::ranges::sort(packs, ModPackLess); }

}  // namespace launcher
