/*
 * Gathers each listed game's play time and achievements from disk, then derives statistics from
 * the result without further reading. ReadProfileGames() does the file work; the other public
 * functions are plain calculations over the list it returns. Achievements are passed around as
 * pairs of indices into that list, so a pair holds only for the list it was made from.
 */
#include "launcher/profile_pages/profile_games.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "base/build_info.h"
#include "launcher/profile_pages/calendar.h"
#include "platform/file_system.h"
#include "profile_store/store_files.h"
#include "profile_store/unlock_state.h"

namespace launcher {
namespace {

using profile_store::PlayerProfile;
using SecondsByDay = std::map<Day, int64_t>;

ProfileGame ReadProfileGame(const profile_store::ProfileStore& store, const profile_store::GameEntry& entry,
                            Language language) {
  // Dereferenced unchecked: the caller guarantees a current profile.
  const PlayerProfile& profile = *store.FindCurrent();
  ProfileGame game{.game = entry,
                   .isThisGame = entry.titleId == build::kTitleId,
                   .launcherExists = !entry.launcher.empty() && platform::IsFile(entry.launcher),
                   .playTime = profile_store::LoadPlayTime(profile_store::PlayTimeFile(profile.folder, entry.titleId))};
  // A game without a readable list keeps the defaults, so it adds no achievements or gamerscore to
  // the totals.
  if (auto list = ReadAchievementsInfo(GameAchievementsFolder(store, entry.titleId), entry.titleId,
                                       ProfileUnlockFile(profile, entry.titleId), language)) {
    game.hasAchievements = true;
    game.achievements = std::move(list->achievements);
    game.unlockedCount = list->unlocked_count;
    game.unlockedGamerscore = list->unlocked_gamerscore;
    game.totalGamerscore = list->total_gamerscore;
  }
  if (!entry.iconFile.empty()) game.icon = DecodeImageFile(entry.iconFile);
  return game;
}

uint32_t ReadGamerscore(const PlayerProfile& profile, std::span<const ProfileGame> games) {
  uint32_t gamerscore = 0;
  for (const ProfileGame& game : games) {
    // The games were read for the current profile, so their own unlock counts don't fit another
    // one. Only the ids and scores are taken from them and matched against this profile's unlock
    // file.
    const auto unlocks = profile_store::LoadUnlockState(ProfileUnlockFile(profile, game.game.titleId));
    for (const Achievement& achievement : game.achievements) {
      if (unlocks.contains(achievement.id)) gamerscore += achievement.gamerscore;
    }
  }
  return gamerscore;
}

SecondsByDay PlayedDays(std::span<const ProfileGame> games) {
  SecondsByDay played;
  for (const ProfileGame& game : games) {
    for (const auto& [key, seconds] : game.playTime.days) {
      const std::optional<Day> day = ParseDayKey(key);
      // Adds up all games played on the same day. Malformed keys, days before 1970 and empty
      // entries are dropped, so a day being in the map means that something was played, which
      // CurrentStreak() relies on.
      if (day && *day >= Day{} && seconds > 0) played[*day] += seconds;
    }
  }
  return played;
}

// A streak is not lost before the day is over.
int CurrentStreak(const SecondsByDay& played, Day today) {
  // If today has no play yet, counting starts at yesterday. With play on Monday and Tuesday, the
  // streak on Wednesday morning is 2; on Thursday, without more play, it is 0.
  Day day = played.contains(today) ? today : today - std::chrono::days(1);
  int streak = 0;
  for (; played.contains(day); --day) ++streak;
  return streak;
}

}  // namespace

ProfileGamesRead ReadProfileGames(const profile_store::ProfileStore& store, Language language) {
  std::vector<profile_store::GameEntry> entries = profile_store::LoadGames(store.root);
  // In descending order true comes before false, so this game leads whatever its date, and the
  // rest follow by `seen`. Equal entries keep their stored order.
  std::ranges::stable_sort(entries, std::greater{}, [](const profile_store::GameEntry& entry) {
    return std::pair(entry.titleId == build::kTitleId, entry.seen);
  });

  ProfileGamesRead read;
  for (const auto& entry : entries) read.gameList.push_back(ReadProfileGame(store, entry, language));
  // Runs after the list is complete, because each profile's score is looked up through the
  // achievements in it.
  for (const PlayerProfile& profile : store.profiles) {
    read.gamerscores[profile.id] = ReadGamerscore(profile, read.gameList);
  }
  return read;
}

ProfileStats ComputeProfileStats(std::span<const ProfileGame> games, int64_t now) {
  ProfileStats stats;
  for (const ProfileGame& game : games) {
    stats.totalSeconds += game.playTime.seconds;
    if (game.playTime.seconds > 0) ++stats.gamesPlayed;
  }

  const SecondsByDay played = PlayedDays(games);
  const Day today = LocalDay(now);
  // Subtracting weekdays wraps around modulo 7, so the result is 0 to 6: Wednesday gives 2, and
  // Sunday gives 6, not -1.
  const std::chrono::days sinceMonday = std::chrono::weekday(today) - std::chrono::Monday;
  stats.currentStreak = CurrentStreak(played, today);
  stats.todayIndex = static_cast<int>(sinceMonday.count());

  Day day = today - sinceMonday;
  // The day advances with each slot whether or not it was played. On a Wednesday the slots start
  // two days back, on Monday.
  for (int64_t& seconds : stats.weekSeconds) {
    if (const auto found = played.find(day++); found != played.end()) seconds = found->second;
    stats.weekTotal += seconds;
  }
  return stats;
}

ProfileTotals AchievementTotals(std::span<const ProfileGame> games) {
  ProfileTotals totals;
  int64_t percentSum = 0;
  int gamesWithScore = 0;
  for (const ProfileGame& game : games) {
    totals.unlocked += game.unlockedCount;
    totals.achievements += static_cast<int>(game.achievements.size());
    totals.gamerscore += game.unlockedGamerscore;
    totals.totalGamerscore += game.totalGamerscore;
    percentSum += game.Percent();
    if (game.totalGamerscore > 0) ++gamesWithScore;
  }
  // Rounded down: games at 50 and 25 percent average 37. The check avoids a division by zero when
  // no game has a score.
  if (gamesWithScore > 0) totals.averageCompletion = static_cast<int>(percentSum / gamesWithScore);
  return totals;
}

// FindShowcased() reads this format back, with the title in hexadecimal and the achievement in
// decimal, so the two must change together.
std::string ShowcaseKey(uint32_t titleId, uint32_t achievementId) {
  return profile_store::TitleIdText(titleId) + ":" + std::to_string(achievementId);
}

std::optional<AchievementPlace> FindShowcased(std::span<const ProfileGame> games, const std::string& key) {
  unsigned titleId = 0, id = 0;
  // The key "5D4E0711:12" gives title 0x5D4E0711 and achievement 12. Both numbers are required;
  // one alone is rejected.
  if (std::sscanf(key.c_str(), "%8x:%10u", &titleId, &id) != 2) return std::nullopt;
  const auto game = std::ranges::find(games, titleId, [](const ProfileGame& each) { return each.game.titleId; });
  if (game == games.end()) return std::nullopt;
  const auto achievement = std::ranges::find(game->achievements, id, &Achievement::id);
  if (achievement == game->achievements.end()) return std::nullopt;
  return AchievementPlace{static_cast<size_t>(game - games.begin()),
                          static_cast<size_t>(achievement - game->achievements.begin())};
}

std::vector<AchievementPlace> RecentAchievements(std::span<const ProfileGame> games) {
  std::vector<AchievementPlace> recent;
  for (size_t game = 0; game < games.size(); ++game) {
    for (const size_t index : ShownAchievements(games[game].achievements, AchievementFilter::Unlocked)) {
      recent.push_back({game, index});
    }
  }
  // Stable, so achievements with equal times stay in the order of the games, with this game's
  // first.
  std::ranges::stable_sort(recent, std::greater{}, [&](AchievementPlace place) {
    return games[place.game].achievements[place.achievement].unlocked;
  });
  return recent;
}

}  // namespace launcher
