/*
 * Checks what the store keeps about games: their entries and icons, published achievement lists,
 * play time and unlock states. Most tests write through the store's functions and compare the
 * files' exact text, so a change of format shows here. Others lay out damaged or odd files by hand
 * and check what is still read from them.
 */
#include "profile_store/games.h"

#include "base/scope_exit.h"
#include "platform/clock.h"
#include "profile_store/play_time.h"
#include "profile_store/unlock_state.h"
#include "tests/profile_store/store_fixture.h"
#include "tests/support/failure_sweep.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using test::Tree;

TEST_F(Store, GameEntryIsWrittenExactlyAndListed) {
  const ProfileStore store = LoadStore();
  // The quotes, the line break, the backslashes and the accented letter all need care in TOML. The
  // accent 0xE8D21F is written in decimal, as 15258143.
  const GameEntry game{
      kTitle, "Stagelark 2", 0xE8D21F, "<g a=\"b\"/>\n", {}, platform::ToPath("C:\\Jeux é\\l.exe"), "3", 7};
  ASSERT_TRUE(SaveGame(store, game));
  ASSERT_TRUE(SaveGameIcon(store, kTitle, "png"));
  // An entry with nothing set is refused, and the comparison below shows that it leaves no file.
  EXPECT_FALSE(SaveGame(store, {}));
  EXPECT_EQ(test::ReadTree(root / "games"),
            (Tree{{"5D4E0711/icon.png", "png"},
                  {"5D4E0711/game.toml", R"(# A game whose launcher ran: what the other launchers show of it.
name = "Stagelark 2"
accent = 15258143
icon = "<g a=\"b\"/>\n"
launcher = "C:\\Jeux é\\l.exe"
version = "3"
seen = 7
)"}}));

  // A folder counts by its name, eight hexadecimal digits in either case, even if its game.toml is
  // empty; "notagame" has eight characters but is no number.
  test::WriteTree(root / "games", {{"abcdef01/game.toml", ""}, {"notagame/game.toml", ""}});
  const std::vector<GameEntry> games = LoadGames(root);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].launcher, game.launcher);
  EXPECT_EQ(test::ReadFile(games[0].iconFile), "png");
  EXPECT_EQ(games[1].titleId, 0xABCDEF01);
  EXPECT_TRUE(games[1].iconFile.empty());
}

TEST_F(Store, AchievementListIsPublishedOnlyWhenNewer) {
  const ProfileStore store = LoadStore();
  const fs::path list = folder / "runtime/5D4E0711.info.toml";
  EXPECT_FALSE(PublishGameAchievements(store, kTitle, folder / "runtime"));

  const auto publish = [&](const char* contents, int hoursOld) {
    test::WriteTree(folder / "runtime", {{"5D4E0711.info.toml", contents}, {"5D4E0711/1.png", contents}});
    // The list was written just now, so taking hours off its time sets its age. Publishing returns
    // true for an older list too, and only the files tell whether it was taken.
    fs::last_write_time(list, fs::last_write_time(list) - std::chrono::hours(hoursOld));
    EXPECT_TRUE(PublishGameAchievements(store, kTitle, folder / "runtime"));
    return test::ReadTree(GameAchievementsFolder(store, kTitle));
  };
  const Tree first = {{"5D4E0711.info.toml", "first"}, {"5D4E0711/1.png", "first"}};
  EXPECT_EQ(publish("first", 5), first);
  EXPECT_EQ(publish("older", 9), first);
  EXPECT_EQ(publish("newer", 1), (Tree{{"5D4E0711.info.toml", "newer"}, {"5D4E0711/1.png", "newer"}}));
}

TEST_F(Store, PlayAcrossMidnightIsSplitBetweenTheLocalDays) {
  platform::SetTimeZone("NZT-13");
  // A failed assertion leaves the test early, and the zone would otherwise stay changed for later
  // tests.
  const base::ScopeExit restoreZone([] { platform::SetTimeZone(nullptr); });
  constexpr int64_t kHalfPastEleven = 1'704'018'600;  // 10:30 UTC on 31 December 2023
  EXPECT_FALSE(AddPlayTime(root, kTitle, kHalfPastEleven, kHalfPastEleven, true));
  // Local time is 23:30, so 1800 of the 6000 seconds fall before midnight and 4200 after it. The
  // next call adds 300 to the new day, making 4500, and its false keeps the sessions at 1.
  ASSERT_TRUE(AddPlayTime(root, kTitle, kHalfPastEleven, kHalfPastEleven + 6000, true));
  ASSERT_TRUE(AddPlayTime(root, kTitle, kHalfPastEleven + 6000, kHalfPastEleven + 6300, false));
  EXPECT_EQ(test::ReadFile(root / "games/5D4E0711.toml"),
            R"(# The time played in this game with this profile, counted by its launcher.
seconds = 6300
first = 1704018600
last = 1704024900
sessions = 1

[days]
"2023-12-31" = 1800
"2024-01-01" = 4500
)");
}

TEST_F(Store, PlayTimeSurvivesAnyFailureButAMalformedFileStartsAfresh) {
  const fs::path file = PlayTimeFile(root, kTitle);
  test::SweepFileFailures([&](test::FaultyRun& run) {
    test::WriteFile(file, "seconds = 1000");
    bool added = false;
    run([&] { added = AddPlayTime(root, kTitle, 100'000, 100'060, true); });
    // Whichever operation fails, the file holds the old total or the whole new one, and the result
    // says which.
    EXPECT_EQ(LoadPlayTime(file).seconds, added ? 1060 : 1000);
  });
  test::WriteFile(file, "seconds = ");
  EXPECT_TRUE(AddPlayTime(root, kTitle, 100'000, 100'060, true));
  EXPECT_EQ(LoadPlayTime(file).seconds, 60);
}

// A key is read the same on every system: one beyond 32 bits is malformed, neither cut to its low bits nor taken as
// the largest.
TEST_F(Store, UnlockStateTakesOddKeysAndValues) {
  // Leading digits are enough for a key, so "9x" is 9, and a negative one wraps around: -5 becomes
  // 4294967291. Key 0, keys without a number and those beyond 32 bits are dropped. An entry
  // without a filetime gets 0.
  test::WriteFile(
      root / "state.toml",
      "[unlocked]\n9x = 5\nnone = 1\n\" 12\" = 1\n4294967297 = 1\n-5 = 1\n-4294967297 = 1\n99999999999999999999x = 1\n"
      "[unlocked.0]\n[unlocked.7]\n[unlocked.8]\nfiletime = -3\n[unlocked.4294967295]\nfiletime = 2");
  EXPECT_EQ(LoadUnlockState(root / "state.toml"),
            (UnlockState{{7, 0}, {8, -3}, {9, 0}, {12, 0}, {4294967291, 0}, {4294967295, 2}}));
}

}  // namespace
}  // namespace profile_store
