#pragma once

#include "profile_store/profiles.h"

// The shared games list: each launcher of the family describes its own game there for the others to show.
namespace profile_store {

struct GameEntry {
  uint32_t titleId = 0;  // 0 is not a game
  std::string name;
  int32_t accent = 0;              // 0xRRGGBB
  std::string icon;                // the elements of an SVG picture
  std::filesystem::path iconFile;  // its icon.png; empty when there is none
  std::filesystem::path launcher;
  std::string version;
  int64_t seen = 0;  // Unix seconds at which its launcher last wrote the entry
  std::filesystem::path folder;
};

std::vector<GameEntry> LoadGames(const std::filesystem::path& storeRoot);

// `iconFile` and `folder` are not stored.
[[nodiscard]] bool SaveGame(const ProfileStore& store, const GameEntry& game);
// Leaves the file alone when it already holds these bytes.
[[nodiscard]] bool SaveGameIcon(const ProfileStore& store, uint32_t titleId, std::string_view png);

std::filesystem::path GameAchievementsFolder(const ProfileStore& store, uint32_t titleId);

// Copies the achievement list and its icons from where the game's runtime keeps them, unless the store's copy is as
// new. True when the copy is current.
[[nodiscard]] bool PublishGameAchievements(const ProfileStore& store, uint32_t titleId,
                                           const std::filesystem::path& sourceFolder);

}  // namespace profile_store
