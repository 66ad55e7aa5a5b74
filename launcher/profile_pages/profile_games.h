#pragma once

#include <array>
#include <map>

#include "launcher/profile_pages/achievement_list.h"
#include "launcher/ui/d3d.h"
#include "profile_store/games.h"
#include "profile_store/play_time.h"

// The games of the shared list as the current profile has played them, and what that adds up to.
namespace launcher {

struct ProfileGame {
  profile_store::GameEntry game;
  bool isThisGame = false;
  bool launcherExists = false;
  profile_store::PlayTime playTime;

  bool hasAchievements = false;  // without a list the next four are empty or 0
  std::vector<Achievement> achievements;
  int unlockedCount = 0;
  uint32_t unlockedGamerscore = 0;
  uint32_t totalGamerscore = 0;

  std::optional<RgbaImage> icon;  // until the UI thread has made its texture
  d3d::OwnedTexture iconTexture;
  std::vector<d3d::OwnedTexture> iconTextures;  // by achievement, each made on first use

  [[nodiscard]] int Percent() const { return CompletionPercent(unlockedGamerscore, totalGamerscore); }
};

struct ProfileGamesRead {
  std::vector<ProfileGame> gameList;            // this game, then the others from the most recently seen
  std::map<std::string, uint32_t> gamerscores;  // of every profile, by its id
};

// The store must have a current profile. Any thread.
[[nodiscard]] ProfileGamesRead ReadProfileGames(const profile_store::ProfileStore& store, Language language);

inline constexpr int kDaysPerWeek = 7;

struct ProfileStats {
  int64_t totalSeconds = 0;
  int gamesPlayed = 0;
  int currentStreak = 0;                            // days played in a row, up to today or yesterday
  std::array<int64_t, kDaysPerWeek> weekSeconds{};  // Monday first
  int64_t weekTotal = 0;
  int todayIndex = 0;
};

// `now` is in Unix seconds.
[[nodiscard]] ProfileStats ComputeProfileStats(std::span<const ProfileGame> games, int64_t now);

struct ProfileTotals {
  int unlocked = 0;
  int achievements = 0;
  uint32_t gamerscore = 0;
  uint32_t totalGamerscore = 0;
  int averageCompletion = 0;  // percent, over the games that have gamerscore to earn
};

[[nodiscard]] ProfileTotals AchievementTotals(std::span<const ProfileGame> games);

inline constexpr uint32_t kXpPerLevel = 100;

[[nodiscard]] constexpr uint32_t LevelOf(uint32_t gamerscore) { return gamerscore / kXpPerLevel + 1; }

// How a profile's showcase names an achievement: "5D4E0711:12".
[[nodiscard]] std::string ShowcaseKey(uint32_t titleId, uint32_t achievementId);

// An achievement by its places in the list of games and in that game's list.
struct AchievementPlace {
  size_t game = 0;
  size_t achievement = 0;
};

// Nothing for a malformed key, or one whose game or achievement is not listed.
[[nodiscard]] std::optional<AchievementPlace> FindShowcased(std::span<const ProfileGame> games, const std::string& key);

// Every unlocked achievement, the newest first.
[[nodiscard]] std::vector<AchievementPlace> RecentAchievements(std::span<const ProfileGame> games);

}  // namespace launcher
