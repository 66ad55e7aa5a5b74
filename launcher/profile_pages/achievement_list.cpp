/*
 * Builds a title's achievement list by joining two TOML files: one with the texts, scores and icon
 * names, the other with a player's unlocks, matched by id. ReadAchievementsInfo turns each table
 * entry into an Achievement, and Append adds it while keeping the totals in step with the list.
 * The filter, order and percentage functions then work from that finished data and keep no state
 * of their own.
 */
#include "launcher/profile_pages/achievement_list.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/safe_names.h"
#include "launcher/texts/dates.h"
#include "platform/path.h"
#include "profile_store/store_files.h"
#include "profile_store/toml_file.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEnglish = "en";

// By the console's language number, which Language shares.
constexpr std::array<std::string_view, 13> kAchievementLanguageCodes = {
    kEnglish, kEnglish, "ja", "de", "fr", "es", "it", "ko", "zh-Hant", "pt", "zh-Hans", "pl", "ru"};

std::string_view ListLanguageCode(Language language) {
  const auto number = static_cast<size_t>(language);
  // Language number 7 gives "ko". A number past the end gives English.
  return number < kAchievementLanguageCodes.size() ? kAchievementLanguageCodes[number] : kEnglish;
}

// In the first of the preferred languages that it has, or else in any.
std::string LocalizedText(const toml::table& entry, std::string_view key, std::span<const std::string_view> preferred) {
  const toml::table* translations = entry[key].as_table();
  if (!translations) return {};
  for (const std::string_view code : preferred) {
    // A translation that isn't a string is passed over as if it were missing.
    if (const auto* text = (*translations)[code].as_string()) return text->get();
  }
  // Tables iterate in key order, so a text that exists just in "ru" and "pl" comes out in Polish.
  for (const auto& [code, value] : *translations) {
    if (const auto* text = value.as_string()) return text->get();
  }
  return {};
}

uint32_t Number(const toml::table& entry, std::string_view key) {
  // A missing or non-numeric value gives 0. A value beyond 32 bits keeps its low 32 bits.
  return static_cast<uint32_t>(entry[key].value_or(int64_t{0}));
}

// Other launchers write lists into the shared store too, so a list may only name pictures that lie beside it.
RgbaImage ReadIcon(const fs::path& folder, std::string_view name) {
  // Normalized before the check, so that the path checked is the one opened: "a/../b.png" becomes
  // "b.png", while "a/../../b.png" becomes "../b.png".
  const fs::path relative = platform::ToPath(name).lexically_normal();
  if (name.empty() || !base::StaysInsideFolder(platform::ToUtf8(relative))) return {};
  return DecodeImageFile(folder / relative).value_or(RgbaImage{});
}

int64_t UnlockedValue(const toml::table& unlockFile, uint32_t id) {
  const toml::table* entry = unlockFile["unlocked"][std::to_string(id)].as_table();
  if (!entry) return 0;
  // The entry's presence is what marks the unlock. Its time may be missing or 0, and since 0 would
  // read as locked, kTimeNotRecorded takes its place.
  const int64_t time = (*entry)["filetime"].value_or(int64_t{0});
  return time != 0 ? time : Achievement::kTimeNotRecorded;
}

void Append(AchievementList& list, Achievement achievement) {
  list.total_gamerscore += achievement.gamerscore;
  if (achievement.Unlocked()) {
    ++list.unlocked_count;
    list.unlocked_gamerscore += achievement.gamerscore;
  }
  // Comes last, because the move empties the achievement whose fields are read above.
  list.achievements.push_back(std::move(achievement));
}

}  // namespace

std::optional<int64_t> Achievement::UnlockTime() const {
  // One test covers the locked 0, kTimeNotRecorded and any other value before 1970, and it keeps
  // the unsigned subtraction below from wrapping.
  if (unlocked < static_cast<int64_t>(kFileTimeOf1970)) return std::nullopt;
  return static_cast<int64_t>((static_cast<uint64_t>(unlocked) - kFileTimeOf1970) / kFileTimeTicksPerSecond);
}

fs::path AchievementsInfoFile(const fs::path& folder, uint32_t titleId) {
  return folder / (profile_store::TitleIdText(titleId) + ".info.toml");
}

std::optional<AchievementList> ReadAchievementsInfo(const fs::path& folder, uint32_t titleId,
                                                    const fs::path& unlockFile, Language language) {
  const profile_store::TomlFile file = profile_store::ReadTomlFile(AchievementsInfoFile(folder, titleId));
  const toml::array* entries = file.table["achievements"].as_array();
  // No array means no list, whereas an empty array gives an empty list.
  if (!entries) return std::nullopt;

  const std::string defaultLanguage = file.String("default_language", kEnglish);
  // The views point into defaultLanguage, which has to live as long as they are used. A code that
  // occurs twice merely gets looked up twice.
  const std::string_view languages[] = {ListLanguageCode(language), defaultLanguage, kEnglish};
  const toml::table unlocks = profile_store::ReadTomlFile(unlockFile).table;

  AchievementList list;
  for (const toml::node& node : *entries) {
    const toml::table* entry = node.as_table();
    // Skipped entries leave no gap, so an index counts the achievements kept, not the file's
    // entries.
    if (!entry) continue;
    const uint32_t id = Number(*entry, "id");
    Append(list, {.id = id,
                  .gamerscore = Number(*entry, "gamerscore"),
                  .flags = Number(*entry, "flags"),
                  .label = LocalizedText(*entry, "label", languages),
                  .description = LocalizedText(*entry, "description", languages),
                  .unachieved_description = LocalizedText(*entry, "unachieved_description", languages),
                  .unlocked = UnlockedValue(unlocks, id),
                  .icon = ReadIcon(folder, (*entry)["icon"].value_or(std::string_view{}))});
  }
  return list;
}

AchievementFilter NextFilter(AchievementFilter filter) {
  if (filter == AchievementFilter::All) return AchievementFilter::Unlocked;
  return filter == AchievementFilter::Unlocked ? AchievementFilter::Locked : AchievementFilter::All;
}

std::vector<size_t> ShownAchievements(std::span<const Achievement> achievements, AchievementFilter filter) {
  std::vector<size_t> shown;
  for (size_t index = 0; index < achievements.size(); ++index) {
    const auto state = achievements[index].Unlocked() ? AchievementFilter::Unlocked : AchievementFilter::Locked;
    if (filter == AchievementFilter::All || filter == state) shown.push_back(index);
  }
  // With four achievements of which 1 and 3 are unlocked, All gives 1, 3, 0, 2. Under the other
  // filters the indices are all of one kind and stay as they are.
  std::ranges::stable_partition(shown, [&](size_t index) { return achievements[index].Unlocked(); });
  return shown;
}

int CompletionPercent(uint32_t unlockedGamerscore, uint32_t totalGamerscore) {
  // The factor is a double, so the product can't overflow 32 bits. 1 of 8 is 12.5 and gives 13;
  // 995 of 1000 already gives 100.
  return totalGamerscore == 0 ? 0 : static_cast<int>(std::llround(unlockedGamerscore * 100.0 / totalGamerscore));
}

}  // namespace launcher
