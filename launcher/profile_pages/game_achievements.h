#pragma once

#include <chrono>

#include "base/bytes.h"
#include "launcher/profile_pages/achievement_list.h"

// This game's achievements and title picture. `folder` is the launcher's; any thread may call these.
namespace launcher {

struct TitleImage {
  base::Bytes png;  // as read
  RgbaImage picture;
};

struct AchievementsRead {
  std::optional<AchievementList> list;
  std::optional<TitleImage> title;
};

inline constexpr std::chrono::seconds kHiddenRunLimit{30};

// The folder that holds the list: the installation's, else the one under Documents. Without a list, the former.
[[nodiscard]] std::filesystem::path FindAchievementsInfo(const std::filesystem::path& folder);

// With the unlocks from where the game keeps them: the current profile, or else the installation.
[[nodiscard]] std::optional<AchievementList> ReadGameAchievements(const std::filesystem::path& folder,
                                                                  Language language);

[[nodiscard]] std::optional<TitleImage> ReadTitleImage(const std::filesystem::path& folder);

// Runs the game hidden so that its runtime writes the list, and stops it at the limit. True when it could be started.
[[nodiscard]] bool WriteAchievementsCache(const std::filesystem::path& folder, std::chrono::seconds limit);

// Reads both, and again after one hidden run when the list is missing or, with `runForTitle`, the picture.
[[nodiscard]] AchievementsRead LoadAchievementsTask(const std::filesystem::path& folder, Language language,
                                                    bool runForTitle, std::chrono::seconds limit);

}  // namespace launcher
