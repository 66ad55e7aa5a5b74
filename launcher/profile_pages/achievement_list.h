#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/texts/texts.h"
#include "launcher/ui/image.h"

// A title's achievements, as the game's runtime lists them, with one player's unlocks.
namespace launcher {

struct Achievement {
  static constexpr uint32_t kShownWhileLocked = 8;
  static constexpr int64_t kTimeNotRecorded = 1;

  uint32_t id = 0;
  uint32_t gamerscore = 0;
  uint32_t flags = 0;
  std::string label;
  std::string description;
  std::string unachieved_description;
  int64_t unlocked = 0;  // a Windows FILETIME, or kTimeNotRecorded; 0 while locked
  RgbaImage icon;        // without pixels when there is none, and once it has become a texture

  [[nodiscard]] bool Unlocked() const { return unlocked != 0; }
  // Meant as a surprise, whether or not it has been unlocked since.
  [[nodiscard]] bool MarkedSecret() const { return (flags & kShownWhileLocked) == 0; }
  [[nodiscard]] bool Secret() const { return MarkedSecret() && !Unlocked(); }
  // Unix seconds; nothing while it is locked or when the time was not recorded.
  [[nodiscard]] std::optional<int64_t> UnlockTime() const;
};

struct AchievementList {
  std::vector<Achievement> achievements;  // in the file's order
  int unlocked_count = 0;
  uint32_t unlocked_gamerscore = 0;
  uint32_t total_gamerscore = 0;
};

[[nodiscard]] std::filesystem::path AchievementsInfoFile(const std::filesystem::path& folder, uint32_t titleId);

// Nothing when the folder holds no readable list. With a missing or damaged unlock file everything is locked.
[[nodiscard]] std::optional<AchievementList> ReadAchievementsInfo(const std::filesystem::path& folder, uint32_t titleId,
                                                                  const std::filesystem::path& unlockFile,
                                                                  Language language);

enum class AchievementFilter { All, Unlocked, Locked };

// All, Unlocked, Locked, and round again.
[[nodiscard]] AchievementFilter NextFilter(AchievementFilter filter);

// The indices of those that pass the filter: the unlocked ones first, and each group in the list's order.
[[nodiscard]] std::vector<size_t> ShownAchievements(std::span<const Achievement> achievements,
                                                    AchievementFilter filter);

// Rounded, with halves going up; 0 when there is nothing to earn.
[[nodiscard]] int CompletionPercent(uint32_t unlockedGamerscore, uint32_t totalGamerscore);

}  // namespace launcher
