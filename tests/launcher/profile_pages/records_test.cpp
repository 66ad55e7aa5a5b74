/*
 * Checks what the profile pages read, compute and save: achievement lists parsed from TOML, play
 * time turned into words, dates and weeks, a session's seconds written to disk, and a profile
 * created while file calls fail. The tests that need the disk work on real files in a temporary
 * folder, so a damaged or blocked file is just another input. Instants are passed in as arguments,
 * and the date tests fix the time zone for their own length, so the day on which the tests run
 * does not matter.
 */
#include <gmock/gmock.h>

#include "base/build_info.h"
#include "launcher/profile_pages/calendar.h"
#include "launcher/profile_pages/play_session.h"
#include "launcher/profile_pages/profile_form.h"
#include "tests/launcher/profile_pages/samples.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using test::kDay;
using test::kHour;
using test::kWednesdayNoon;
using testing::ElementsAre;

std::optional<AchievementList> ReadList(const test::TempFolder& folder, std::string_view text,
                                        Language language = Language::English) {
  // Title 42 is 2A in hexadecimal, hence the file's name. The unlocks file is passed by path and
  // not written here, so each test decides whether it exists.
  test::WriteFile(folder / "list/0000002A.info.toml", text);
  return ReadAchievementsInfo(folder / "list", 42, folder / "unlocks.toml", language);
}

TEST(AchievementList, ReadsLooseValuesAndFallsBackThroughTheLanguages) {
  const test::TempFolder folder;
  test::WriteFile(folder / "unlocks.toml", "[unlocked]\n1 = { filetime = 133000000000000000 }\n2 = {}\n3 = true\n");
  constexpr std::string_view kList = R"(default_language = "it"
    achievements = [
      { id = 1, gamerscore = 20.0, label = { en = "en", it = "it", fr = "fr" }, description = "plain" },
      "not a table",
      { id = 2, gamerscore = true, label = { es = "es", de = "de" } },
      { id = 4294967299, gamerscore = 12.5, label = { de = "de", en = "en", fr = 1 } }])";

  const auto list = ReadList(folder, kList, Language::French);
  ASSERT_TRUE(list);
  std::vector<std::string> read;
  for (const Achievement& a : list->achievements) {
    read.push_back(fmt::format("{} {}G {}{} {}", a.id, a.gamerscore, a.label, a.description, a.unlocked));
  }
  // Entry 2 has no French, Italian or English label and ends at de; its true counts as 1 G. Id
  // 4294967299 is 2^32 + 3 and is read as 3, 12.5 G becomes 0, and fr = 1 is no string, so en is
  // taken. A plain string as description gives an empty one. An empty table unlocks, 3 = true does
  // not.
  EXPECT_THAT(read, ElementsAre("1 20G fr 133000000000000000", "2 1G de 1", "3 0G en 0"));
  EXPECT_EQ(list->unlocked_count, 2);
  EXPECT_EQ(list->unlocked_gamerscore, 21u);
  // Entry 1 has no German label, so the list's default language wins over English.
  EXPECT_EQ(ReadList(folder, kList, Language::German)->achievements[0].label, "it");

  // Unlocks that do not parse count as none, and the list is still read.
  test::WriteFile(folder / "unlocks.toml", "[unlocked.1\n");
  EXPECT_EQ(ReadList(folder, kList)->unlocked_count, 0);
  EXPECT_FALSE(ReadList(folder, "achievements = 3"));
}

TEST(AchievementList, ReadsOnlyIconsInsideItsFolder) {
  const test::TempFolder folder;
  ASSERT_TRUE(test::WritePicture(folder / "outside.png", 4, 4) && test::WritePicture(folder / "list/a/in.png", 4, 4) &&
              test::WritePicture(folder / "list/wide.png", 1025, 16));
  // The .. parts are resolved before the path is judged: a/../a/in.png passes, a/../../outside.png
  // does not. The wide picture lies inside and is refused at 1025 pixels.
  const std::pair<std::string, bool> cases[] = {
      {"a/in.png", true},        {"a/../a/in.png", true},        {"wide.png", false},
      {"../outside.png", false}, {"a/../../outside.png", false}, {platform::ToUtf8(folder / "outside.png"), false},
  };
  for (const auto& [icon, read] : cases) {
    // Single quotes make a TOML literal string, so backslashes in the absolute path are not
    // escapes.
    const auto list = ReadList(folder, fmt::format("[[achievements]]\nicon = '{}'", icon));
    EXPECT_EQ(!list->achievements[0].icon.pixels.empty(), read) << icon;
  }
}

CORRUPTION_ROW(AchievementList, base::AsBytes(test::SampleList(1)), [](base::ByteSpan bytes) {
  // Static, so that repeated calls overwrite one file in one folder.
  static const test::TempFolder folder;
  return ReadList(folder, base::AsText(bytes)).has_value();
})

TEST(Calendar, WordsPlayTime) {
  // Minutes are rounded down but never to 0 once there is play time. Below ten hours the value
  // goes to the nearest tenth, so 7020 s (1.95 h) is 2 h; from there to whole hours, with 10.5 h
  // becoming 11 h.
  const std::pair<int64_t, const char*> cases[] = {{0, "0 h"},      {59, "1 min"},  {3599, "59 min"}, {3600, "1 h"},
                                                   {5400, "1.5 h"}, {7020, "2 h"},  {35819, "9.9 h"}, {35820, "10 h"},
                                                   {37799, "10 h"}, {37800, "11 h"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatPlayTime(seconds), text) << seconds;
}

TEST(Calendar, CountsDaysAcrossAChangeFromTwelveToThirteenHoursAhead) {
  const test::ScopedTimeZone zone("NZS-12NZD");
  // Midnight UTC on 1 January, which is noon at twelve hours ahead and 13:00 at thirteen. Steps of
  // 24 hours therefore stay far from local midnight all year.
  constexpr int64_t kNewYearNoon = kWednesdayNoon - 14 * kDay - 12 * kHour;
  for (int64_t now = kNewYearNoon; now < kNewYearNoon + 365 * kDay; now += kDay) {
    // A time that lies ahead of now also reads as today.
    ASSERT_EQ(FormatPlayDate(now + 2 * kDay, now), "today");
    ASSERT_EQ(FormatPlayDate(now - 6 * kHour, now), "today");
    ASSERT_EQ(FormatPlayDate(now - kDay, now), "yesterday") << now;
    ASSERT_THAT(FormatPlayDate(now - 2 * kDay, now), testing::HasSubstr("/202")) << now;
  }
}

TEST(ProfileStats, MergesTheGamesDaysIntoAStreakAndAWeek) {
  const test::ScopedTimeZone zone("UTC0");
  std::vector<ProfileGame> games(3);
  games[0].playTime = {.seconds = 500, .days = {{"2025-01-10", 9}, {"2025-01-12", 100}, {"2025-01-14", 300}}};
  games[1].playTime = {.seconds = 70, .days = {{"2025-01-11", 0}, {"2025-01-13", 20}, {"2025-01-14", 50}, {"soon", 7}}};

  const ProfileStats stats = ComputeProfileStats(games, kWednesdayNoon);
  EXPECT_EQ(stats.totalSeconds, 570);
  EXPECT_EQ(stats.gamesPlayed, 2);
  // The 14th, 13th and 12th count. Today, the 15th, has no play yet and does not break the streak;
  // the 11th is listed with 0 seconds and ends it.
  EXPECT_EQ(stats.currentStreak, 3);
  EXPECT_EQ(stats.todayIndex, 2);
  // The week starts on Monday the 13th, and the 14th adds up both games: 300 + 50. The key "soon"
  // is no date and is left out.
  EXPECT_THAT(stats.weekSeconds, ElementsAre(20, 350, 0, 0, 0, 0, 0));
  EXPECT_EQ(ComputeProfileStats(games, kWednesdayNoon + kDay).currentStreak, 0);

  // Sunday the 12th closes the week from the 6th: 9 + 0 + 100 = 109.
  const ProfileStats sunday = ComputeProfileStats(games, kWednesdayNoon - 3 * kDay);
  EXPECT_EQ(sunday.todayIndex, 6);
  EXPECT_EQ(sunday.weekTotal, 109);
}

TEST(PlaySession, CountsOnlyTimeAwakeAndMakesUpForAFailedWrite) {
  const test::TempFolder folder;
  const std::filesystem::path file = profile_store::PlayTimeFile(folder.Path(), build::kTitleId);
  PlaySession session(folder.Path(), {kWednesdayNoon, 0s});
  session.Flush({kWednesdayNoon + 59, 59s});
  EXPECT_FALSE(platform::Exists(file));

  // A plain file takes the place of the folder, so this write fails and its seconds must wait for
  // the next flush.
  test::WriteFile(folder / "games", "in the way");
  session.Flush({kWednesdayNoon + 61, 61s});
  ASSERT_TRUE(platform::Remove(folder / "games"));
  session.Flush({kWednesdayNoon + 62, 62700ms});
  EXPECT_EQ(profile_store::LoadPlayTime(file).seconds, 62);

  // The wall clock has moved five hours, the awake clock 2.4 s. The 0.7 s left over at the last
  // flush has to be carried: 62.7 + 2.4 gives 65, while 62 + 2 would give 64.
  session.End({kWednesdayNoon + 5 * kHour, 65100ms});
  EXPECT_EQ(profile_store::LoadPlayTime(file).seconds, 65);
  EXPECT_EQ(profile_store::LoadPlayTime(file).sessions, 1);
}

TEST(ProfileForm, ACreationThatFailsLeavesLauncherAndDiskAgreed) {
  test::SweepFileFailures([](test::FaultyRun& run) {
    const test::TempFolder folder;
    // Must be set before the store is loaded, since LoadStore takes no folder.
    const test::ScopedEnvironment variable("QUORVANT_VESSIKS_DIR", platform::ToUtf8(folder.Path()));
    profile_store::ProfileStore store = profile_store::LoadStore();
    ASSERT_TRUE(CreateProfile(store, "First", "fox", 0, "1"));
    ProfileForm form{.name = "Second", .avatar = Avatar::Photo, .photo = RgbaImage{{1, 2, 3, 255}, 1, 1}};
    bool created = false;
    run([&] { created = CreateProfileFromForm(store, form); });

    // Loaded afresh, so that the disk is compared with the store in memory.
    const profile_store::ProfileStore onDisk = profile_store::LoadStore();
    const profile_store::PlayerProfile& current = *onDisk.FindCurrent();
    EXPECT_EQ(form.error.empty(), created);
    EXPECT_EQ(onDisk.current, store.current);
    EXPECT_EQ(onDisk.profiles.size(), created ? 2u : 1u);
    EXPECT_EQ(current.name, created ? "Second" : "First");
    // A profile marked as having a photo must have its file. Any other outcome, a failed creation
    // included, is accepted only in a run that had a fault.
    EXPECT_TRUE(current.avatar == "photo" ? platform::IsFile(PhotoFile(current)) : run.Faulted());
  });
}

}  // namespace
}  // namespace launcher
