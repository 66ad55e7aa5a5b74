/*
 * Checks the profile store by what lies on the disk and by what a new load makes of it. Most tests
 * lay out or create files under a temporary root, call the store's functions, and compare the
 * whole tree or a freshly loaded store with what is expected, so that a stray file counts as much
 * as a wrong value. LoadStore takes its root from an environment variable, which the fixture sets;
 * the tests of a stopped or failing creation set it themselves once the creation has run. A
 * ProfileStore in memory is a snapshot, hence the repeated loads.
 */
#include "platform/file_lock.h"
#include "platform/system.h"
#include "profile_store/games.h"
#include "profile_store/play_time.h"
#include "profile_store/unlock_state.h"
#include "tests/profile_store/store_fixture.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/stopped_job.h"

namespace profile_store {
namespace {

using test::Tree;
using ::testing::ElementsAre;
using ::testing::Field;

TEST_F(Store, CreatedProfileIsWrittenExactlyAndComesBackUnchanged) {
  ProfileStore store = LoadStore();
  // The name is trimmed and cut, quotes and backslash kept: ten characters up to the space after
  // the backslash and five of the seven 曲 remain, 15 in all.
  PlayerProfile* profile = CreateProfile(store, " \tZoë \"Z\" \\ 曲曲曲曲曲曲曲\n", "owl", -2, "3.41.0");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->id.size(), 16u);
  profile->motto = "a\tb\r\n\x1B\x7F";
  profile->created = 100;
  profile->last_used = 200;
  // One entry more than is kept: the file below holds the first three.
  profile->showcase = {"1", "2", "3", "4"};
  ASSERT_TRUE(SaveProfile(store, *profile));

  // Comparing the whole tree also shows that no temporary file stays behind, and that creating a
  // profile made it the current one.
  EXPECT_EQ(test::ReadTree(root),
            (Tree{{"store.toml",
                   "# The players' profiles of the recompilations' launchers (Portdeck's profile_store).\n"
                   "schema = 1\ncurrent = \"" +
                       profile->id + "\"\nwriter = \"3.41.0\"\n"},
                  {"profiles/" + profile->id + "/profile.toml", R"(name = "Zoë \"Z\" \\ 曲曲曲曲曲"
motto = "a\tb\r\n\u001B\u007F"
avatar = "owl"
color = -2
created = 100
last_used = 200
showcase = ["1", "2", "3"]
)"}}));

  const ProfileStore loaded = LoadStore();
  ASSERT_NE(loaded.FindCurrent(), nullptr);
  EXPECT_EQ(loaded.FindCurrent()->name, "Zoë \"Z\" \\ 曲曲曲曲曲");
  EXPECT_EQ(loaded.FindCurrent()->motto, profile->motto);
  EXPECT_EQ(loaded.FindCurrent()->color, -2);
  EXPECT_EQ(loaded.writer, "3.41.0");
}

TEST(ProfileCreationStopped, LeavesAWholeProfileOrNoneAndNothingForGood) {
  test::SweepStoppedJob({
      .layOut = [](const std::filesystem::path&) {},
      .job =
          [](const std::filesystem::path& folder) {
            // The root is given directly, since the variable that LoadStore reads is set only for
            // the next start.
            ProfileStore store{.root = folder / "store"};
            std::ignore = CreateProfile(store, "Robin", "owl", 2, "1");
          },
      .nextStart =
          [](const std::filesystem::path& folder, int, bool finished) {
            const test::ScopedEnvironment rootVariable("QUORVANT_VESSIKS_DIR", platform::ToUtf8(folder / "store"));
            // This may change what is on the disk, so the store is loaded again afterwards rather
            // than used as it was read here.
            FinishStoppedProfileCreations(LoadStore());  // the launcher's start
            ProfileStore store = LoadStore();
            // The first-profile dialog, once more.
            if (store.profiles.empty()) {
              // A job that ran to its end must have left its profile; only a stopped one may leave
              // the list empty.
              EXPECT_FALSE(finished);
              ASSERT_TRUE(CreateProfile(store, "Robin", "owl", 2, "1"));
            }
            // Exactly one Robin, whether the stopped job or the dialog made it: a whole profile
            // that the load missed would show here as a second folder in the tree.
            ASSERT_THAT(store.profiles, ElementsAre(Field(&PlayerProfile::name, "Robin")));
            const std::string profile = "store/profiles/" + store.profiles[0].id;
            std::set<std::string> expected = {"store", "store/profiles", profile, profile + "/profile.toml"};
            // A stop between the profile's file and store.toml leaves a profile that loads without
            // a store file.
            if (store.exists) expected.insert("store/store.toml");
            // That of a write of store.toml may be another launcher's under way; the next write replaces it.
            std::set<std::string> found = test::ListTree(folder);
            // Only while store.toml is missing is its temporary file let pass; beside a finished
            // store.toml it fails the comparison.
            if (!store.exists) found.erase("store/store.toml.tmp");
            EXPECT_EQ(found, expected);
          },
  });
}

// A profile whose folder or file may not be on the disk is not made as far as the player is told, and the store that
// the launcher holds has the profiles that the next load finds, so that a new try makes no second one. What the disk
// keeps is a whole profile or none, and nothing beside it.
TEST(ProfileCreation, OneThatCannotBePutOnTheDiskIsReportedAndLeavesNothingHalfMade) {
  test::SweepMoveFlushFailures([](test::FaultyRun& run) {
    const test::TempFolder folder;
    ProfileStore store{.root = folder / "store"};
    const PlayerProfile* profile = nullptr;
    run([&] { profile = CreateProfile(store, "Robin", "owl", 2, "1"); });
    // The caller gets a profile exactly when no fault was met, even where the disk kept a whole
    // one in spite of the fault.
    EXPECT_EQ(profile != nullptr, !run.Faulted());

    const test::ScopedEnvironment rootVariable("QUORVANT_VESSIKS_DIR", platform::ToUtf8(folder / "store"));
    const ProfileStore loaded = LoadStore();
    // The store in memory has to agree with the disk after a failure too, or a second try from the
    // same dialog would add another Robin.
    ASSERT_EQ(loaded.profiles.size(), store.profiles.size());
    ASSERT_LE(loaded.profiles.size(), 1u);
    std::set<std::string> expected = {"store", "store/profiles"};
    if (!loaded.profiles.empty()) {
      EXPECT_EQ(loaded.profiles[0].name, "Robin");
      const std::string made = "store/profiles/" + loaded.profiles[0].id;
      expected.insert({made, made + "/profile.toml"});
    }
    if (loaded.exists) expected.insert("store/store.toml");
    std::set<std::string> found = test::ListTree(folder.Path());
    // Without a profile, the profiles folder may be there or not: adding it to what was found
    // accepts both.
    if (loaded.profiles.empty()) found.insert("store/profiles");
    EXPECT_EQ(found, expected);
  });
}

TEST_F(Store, LoadsWhatItCanOldestFirst) {
  // A's 2.0 counts as the number 2, while B's true is no number and leaves the default, which
  // sorts before it. In A's showcase the 1 is dropped as no string, then the list is cut to three:
  // a, b, c. C does not parse and D has no profile.toml, so neither is listed.
  test::WriteTree(root / "profiles", {{"A/profile.toml", "created = 2.0\nshowcase = [1, 'a', 'b', 'c', 'd']"},
                                      {"B/profile.toml", "created = true\navatar = 3"},
                                      {"C/profile.toml", "name = "},
                                      {"D/other.toml", ""}});
  const ProfileStore store = LoadStore();
  ASSERT_THAT(store.profiles, ElementsAre(Field(&PlayerProfile::id, "B"), Field(&PlayerProfile::id, "A")));
  EXPECT_FALSE(store.exists);
  // Without a store.toml a current profile is chosen all the same.
  EXPECT_EQ(store.current, "B");
  EXPECT_EQ(store.profiles[0].avatar, "fox");
  EXPECT_THAT(store.profiles[1].showcase, ElementsAre("a", "b", "c"));
}

TEST_F(Store, NewerSchemaMakesItReadOnly) {
  // A schema that is no newer number, or a file that does not parse, must not lock the player out
  // of saving; only the 2 below does.
  for (const char* writable : {"schema = 1.0", "schema = true", "schema = '2'", "schema = = 2"}) {
    test::WriteFile(root / "store.toml", writable);
    EXPECT_FALSE(LoadStore().readOnly) << writable;
  }
  const Tree files = {{"store.toml", "schema = 2"}, {"profiles/A/profile.toml", ""}, {"profiles/B/profile.toml", ""}};
  test::WriteTree(root, files);
  ProfileStore store = LoadStore();
  EXPECT_FALSE(SaveStoreFile(store, "1"));
  EXPECT_FALSE(SaveProfile(store, store.profiles[0]));
  EXPECT_FALSE(CreateProfile(store, "New", "fox", 0, "1"));
  // Two profiles are laid out so that this refusal comes from the schema and not from the rule
  // that the last profile stays.
  EXPECT_FALSE(DeleteProfile(store, "A", "1"));
  EXPECT_FALSE(SaveGame(store, {.titleId = kTitle}));
  EXPECT_FALSE(SaveGameIcon(store, kTitle, "png"));
  EXPECT_EQ(test::ReadTree(root), files);
}

TEST_F(Store, DeletingTheCurrentProfileChoosesTheLastUsedAndSparesTheLastOne) {
  test::WriteTree(root, {{"store.toml", "current = 'A'"},
                         {"profiles/A/profile.toml", "last_used = 9"},
                         {"profiles/B/profile.toml", "last_used = 1"},
                         {"profiles/C/profile.toml", "last_used = 5"}});
  // A relative root, resolved against the working folder set below, has to work for the lock, the
  // deletion and the trash alike.
  const test::ScopedEnvironment relativeRoot("QUORVANT_VESSIKS_DIR", "store");
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  ProfileStore store = LoadStore();
  {
    // A migration would make the folder again as it copies into it.
    const auto migration = platform::FileLock::Take(MigrationLockPath(store));
    // The lock is held to the end of this block, so the same deletion is refused here and succeeds
    // right after it.
    ASSERT_TRUE(migration);
    EXPECT_FALSE(DeleteProfile(store, "A", "1"));
    EXPECT_TRUE(std::filesystem::exists(root / "profiles/A/profile.toml"));
  }
  EXPECT_TRUE(DeleteProfile(store, "A", "1"));
  // Of the two left, C was used last (5 against B's 1).
  EXPECT_EQ(LoadStore().current, "C");
  // A lock that no one can take keeps no migration out either.
  std::filesystem::create_directories(root / "migration.lock");
  EXPECT_TRUE(DeleteProfile(store, "B", "1"));
  EXPECT_FALSE(DeleteProfile(store, "C", "1"));
  EXPECT_THAT(LoadStore().profiles, ElementsAre(Field(&PlayerProfile::id, "C")));
  std::filesystem::current_path(workingFolder);
  if (!platform::kWindows) {
    // The fixture points XDG_DATA_HOME at the temporary folder, so the trash is found there, with
    // the deleted profile's file unchanged.
    EXPECT_EQ(test::ReadFile(folder / "Trash/files/A/profile.toml"), "last_used = 9");
  }
}

TEST_F(Store, EmptyVariableMeansTheRoamingFolder) {
  const test::ScopedEnvironment empty("QUORVANT_VESSIKS_DIR", "");
  EXPECT_EQ(StoreRoot(), platform::KnownFolderPath(platform::KnownFolder::RoamingData) / "Quorvant Vessiks");
}

// One text stands for every kind of file, since each reader ignores the others' keys.
CORRUPTION_ROW(StoreFiles, base::AsBytes(R"(schema = 1
current = "A"
name = "Zo\u00EB"
created = 1700000000
showcase = ["a", "b"]
seconds = 60
[days]
"2024-01-01" = 60
[unlocked.7]
filetime = 133000000000000000
)"),
               [](base::ByteSpan bytes) {
                 // The same bytes serve as store, profile and game file; store.toml is also read
                 // as play time and as unlock state.
                 const TempStore store;
                 const std::filesystem::path file = store.root / "store.toml";
                 test::WriteFile(file, bytes);
                 test::WriteFile(store.root / "profiles/A/profile.toml", bytes);
                 test::WriteFile(store.root / "games/5D4E0711/game.toml", bytes);
                 // True only if each reader found its part: the current profile A, the game, and
                 // one day plus one unlocked title, which make the 2.
                 return LoadStore().FindCurrent() && !LoadGames(store.root).empty() &&
                        LoadPlayTime(file).days.size() + LoadUnlockState(file).size() == 2;
               })

}  // namespace
}  // namespace profile_store
