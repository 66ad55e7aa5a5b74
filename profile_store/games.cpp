/*
 * Keeps a folder for each game in the store, named by its title id, with a description, an icon
 * and a copy of its achievements. SaveGame and SaveGameIcon replace their files atomically, so
 * LoadGames, perhaps in another launcher, doesn't meet a half-written one. The writing functions
 * refuse a store that isn't writable. PublishGameAchievements uses the time of the achievement
 * list to tell whether its copy is current.
 */
#include "profile_store/games.h"

#include <fmt/core.h>

#include "base/whole_file.h"
#include "platform/file_system.h"
#include "profile_store/store_files.h"
#include "profile_store/toml_file.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using platform::Links;

constexpr std::string_view kGamesFolder = "games";
constexpr std::string_view kGameFile = "game.toml";
constexpr std::string_view kIconFile = "icon.png";

fs::path GameFolder(const ProfileStore& store, uint32_t titleId) {
  return store.root / kGamesFolder / TitleIdText(titleId);
}

}  // namespace

std::vector<GameEntry> LoadGames(const fs::path& storeRoot) {
  std::vector<GameEntry> games;
  if (storeRoot.empty()) return games;
  for (const platform::FolderEntry& entry : platform::ListFolder(storeRoot / kGamesFolder).entries) {
    // Has to come before stoul below, which throws on a name that isn't a number.
    if (!IsTitleIdName(entry.name)) continue;
    const TomlFile file = ReadTomlFile(entry.path / kGameFile);
    // A description that can't be read costs its own game, not the whole list.
    if (!file.ok) continue;
    const fs::path icon = entry.path / kIconFile;
    // The folder's name is the id in hexadecimal: a name ending in 1F after zeros gives 31.
    games.push_back({.titleId = static_cast<uint32_t>(std::stoul(entry.name, nullptr, 16)),
                     .name = file.String("name"),
                     .accent = static_cast<int32_t>(file.Integer("accent")),
                     .icon = file.String("icon"),
                     .iconFile = platform::IsFile(icon, Links::DontFollow) ? icon : fs::path(),
                     .launcher = platform::ToPath(file.String("launcher")),
                     .version = file.String("version"),
                     .seen = file.Integer("seen"),
                     .folder = entry.path});
  }
  return games;
}

bool SaveGame(const ProfileStore& store, const GameEntry& game) {
  if (!store.Writable() || game.titleId == 0) return false;
  // The values follow the order of the keys in the text, and the keys are those LoadGames reads.
  // The accent is written unsigned, so -1 becomes 4294967295, and the cast in LoadGames turns it
  // back into -1.
  const std::string text = fmt::format(
      "# A game whose launcher ran: what the other launchers show of it.\n"
      "name = {}\n"
      "accent = {}\n"
      "icon = {}\n"
      "launcher = {}\n"
      "version = {}\n"
      "seen = {}\n",
      TomlQuote(game.name), static_cast<uint32_t>(game.accent), TomlQuote(game.icon),
      TomlQuote(platform::ToUtf8(game.launcher)), TomlQuote(game.version), game.seen);
  return WriteFileAtomically(GameFolder(store, game.titleId) / kGameFile, text);
}

bool SaveGameIcon(const ProfileStore& store, uint32_t titleId, std::string_view png) {
  if (!store.Writable() || titleId == 0 || png.empty()) return false;
  const fs::path icon = GameFolder(store, titleId) / kIconFile;
  // A missing or unreadable icon reads as empty, which can't equal png because empty input was
  // refused above, so the file gets written.
  return base::ReadWholeText(icon).ValueOr({}) == png || WriteFileAtomically(icon, png);
}

fs::path GameAchievementsFolder(const ProfileStore& store, uint32_t titleId) {
  return GameFolder(store, titleId) / kAchievementsFolder;
}

bool PublishGameAchievements(const ProfileStore& store, uint32_t titleId, const fs::path& sourceFolder) {
  if (!store.Writable()) return false;
  const fs::path targetFolder = GameAchievementsFolder(store, titleId);
  // The id names both the icon folder and, with a suffix, the list beside it, in the source as in
  // the store.
  const std::string icons = TitleIdText(titleId);
  const std::string list = icons + ".info.toml";

  const auto source = platform::Examine(sourceFolder / list);
  if (!source) return false;
  // With a source time of 100, a copy from 100 or 120 is current and one from 90 is made again.
  // Icons aren't compared, so a changed icon is picked up only when the list is newer too.
  if (const auto target = platform::Examine(targetFolder / list); target && target->modified >= source->modified) {
    return true;
  }

  // The list goes last: its time is what marks the copy as current.
  if (platform::IsFolder(sourceFolder / icons, Links::DontFollow)) {
    int32_t files = 0;
    std::string error;
    // Leaving before the list is copied keeps its old time, so the next call tries again.
    if (!CopyTree(sourceFolder / icons, targetFolder / icons, files, error)) return false;
  }
  // Without icons nothing has made the target folder yet.
  return platform::CreateFolders(targetFolder) && platform::Copy(sourceFolder / list, targetFolder / list);
}

}  // namespace profile_store
