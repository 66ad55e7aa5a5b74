#include "profile_store/installation.h"

#include <fmt/core.h>

#include <set>

#include "platform/clock.h"
#include "platform/file_fault.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"
#include "profile_store/store_files.h"
#include "profile_store/unlock_state.h"
#include "tests/profile_store/store_fixture.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/stopped_job.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using test::Tree;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;

const Tree kInstallationFiles = {
    {"B13EBABEBABEBABE/5D4E0711/band/slot", "installation's band"},
    {"B13EBABEBABEBABE/5D4E0711/scores", "installation's scores"},
    {"5D4E0711/profile/User/options", "installation's options"},
    {"achievements/5D4E0711.toml", "[unlocked]\n4.filetime = 100\n5.filetime = 200\n6.filetime = 0\n7.filetime = 50"},
};
const Tree kProfileSaves = {
    {"B13EBABEBABEBABE/5D4E0711/band/slot", "profile's band"},
    {"B13EBABEBABEBABE/5D4E0711/extra", "profile's extra"},
};
constexpr char kProfileUnlocks[] = "[unlocked]\n4.filetime = 0\n5.filetime = 100\n7.filetime = 60\n8.filetime = 1";
constexpr char kMergedUnlocks[] =
    "# Achievement unlock state - managed by ReXGlue runtime\n\n"
    "[unlocked.4]\nfiletime = 100\n\n[unlocked.5]\nfiletime = 100\n\n[unlocked.6]\nfiletime = 0\n\n"
    "[unlocked.7]\nfiletime = 50\n\n[unlocked.8]\nfiletime = 1\n\n";

// The files and folders below the folder named as a job names its work for the time being, and a journal.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& path : test::ListTree(folder)) {
    for (const std::string_view suffix : {".tmp", ".part", ".old", ".journal"}) {
      if (path.ends_with(suffix)) found.push_back(path);
    }
  }
  return found;
}

// Every file of every backup in the store, by its path inside the backup. None is empty.
std::set<std::pair<std::string, std::string>> BackedUpIn(const fs::path& root) {
  std::set<std::pair<std::string, std::string>> files;
  for (const auto& entry : platform::ListFolder(root / "backups").entries) {
    const Tree backup = test::ReadTree(entry.path);
    EXPECT_FALSE(backup.empty()) << entry.name;
    files.insert(backup.begin(), backup.end());
  }
  return files;
}

// A profile's folder: its profile.toml and unlock state, with the saves and settings given.
Tree ProfileFiles(Tree data, std::string_view unlocks) {
  data.insert({{"profile.toml", ""}, {"achievements/5D4E0711.toml", std::string(unlocks)}});
  return data;
}

// An installation with data of its own, and a current profile that has saves for the same game.
struct Conflict : TempStore {
  Conflict() {
    test::WriteTree(userData, kInstallationFiles);
    test::WriteTree(profileFolder, Original());
    store = LoadStore();
    data = ScanInstallation(userData);
  }

  MigrationResult Migrate(Keep keep, std::string_view note = {}) const {
    return MigrateInstallation(userData, data, store.profiles.at(0), keep, store, note);
  }

  // Every file of every backup, by its path inside the backup.
  std::set<std::pair<std::string, std::string>> BackedUp() const { return BackedUpIn(root); }

  static Tree Original() { return ProfileFiles(kProfileSaves, kProfileUnlocks); }

  static Tree MigratedProfile(Keep keep) {
    Tree files = keep == Keep::Profile ? kProfileSaves
                                       : Tree{{"B13EBABEBABEBABE/5D4E0711/band/slot", "installation's band"},
                                              {"B13EBABEBABEBABE/5D4E0711/scores", "installation's scores"}};
    files.insert({"5D4E0711/profile/options", "installation's options"});
    return ProfileFiles(files, kMergedUnlocks);
  }

  fs::path userData = folder / "userdata";
  fs::path profileFolder = root / "profiles" / "A";
  ProfileStore store;
  InstallationData data;
};

class Migration : public ::testing::Test, protected Conflict {};

TEST_F(Migration, LeavesItsRecordAndNoteAndHandsTheGameTheCurrentProfile) {
  EXPECT_TRUE(ProfileHasInstallationData(store.profiles[0], data));
  EXPECT_FALSE(CurrentProfileFolder(userData).ok);
  EXPECT_EQ(CurrentProfileFolder(folder / "new installation").folder, profileFolder);

  const MigrationResult result = Migrate(Keep::Installation, "Déplacé");
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(test::ReadFile(userData / "SAVES MOVED.txt"),
            "\xEF\xBB\xBF"
            "Déplacé");
  const std::string record = test::ReadFile(userData / "profile_migration.toml");
  EXPECT_THAT(record,
              StartsWith("# This installation's saves, settings and achievements were copied into a profile of the "
                         "launchers\n# (Portdeck's profile_store); the game uses that profile's now. They stay here as "
                         "they were.\nprofile = \"A\"\nfolder = \""));
  EXPECT_THAT(record, ::testing::EndsWith("\nfiles = 4\n"));

  const PlayerProfile* second = CreateProfile(store, "Second", "fox", 0, "1");
  EXPECT_EQ(CurrentProfileFolder(userData).folder, second->folder);
  EXPECT_FALSE(ProfileHasInstallationData(*second, data));
}

TEST(MigrationJournal, OneWithoutAChoiceOfOursIsDroppedAndThePlayerAskedAgain) {
  for (const char* keep : {"", "keep = 2\n", "keep = -1\n", "keep = 'profile'\n"}) {
    const Conflict conflict;
    test::WriteFile(conflict.userData / "profile_migration.journal",
                    fmt::format("profile = '{}'\n{}", conflict.store.profiles.at(0).id, keep));
    EXPECT_FALSE(FinishStoppedMigration(conflict.userData, conflict.store, [](const PlayerProfile&) { return ""; }))
        << keep;
    EXPECT_FALSE(platform::Exists(conflict.userData / "profile_migration.journal")) << keep;
    EXPECT_FALSE(IsInstallationMigrated(conflict.userData, conflict.store)) << keep;
    EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::Original()) << keep;
  }
}

// What a migration into the Conflict's profile leaves when it is stopped: its journal, a copy under way in the profile
// and a backup begun.
const Tree kStoppedMigration = {
    {"userdata/profile_migration.journal", "profile = 'A'\nkeep = 0\nbackup = 'stopped A'\n"},
    {"store/profiles/A/B13EBABEBABEBABE/5D4E0711.part/band/slot", "half a copy"},
    {"store/backups/stopped A/B13EBABEBABEBABE/5D4E0711.part/band/slot", "half a backup"},
};

TEST_F(Migration, LeavesAMigrationUnderWayAlone) {
  // Another launcher, of this installation or another, is in the middle of it.
  test::WriteTree(folder.Path(), kStoppedMigration);
  {
    const platform::Result<platform::FileLock> held = platform::FileLock::Take(root / "migration.lock");
    ASSERT_TRUE(held);
    const std::set<std::string> before = test::ListTree(folder.Path());
    EXPECT_FALSE(FinishStoppedMigration(userData, store, [](const PlayerProfile&) { return ""; }));
    EXPECT_TRUE(MigrationUnfinished(userData));
    EXPECT_EQ(Migrate(Keep::Profile).message, "another launcher is changing the profiles");
    EXPECT_EQ(test::ListTree(folder.Path()), before);
  }
  // Once it has ended, the next start finishes it as it was chosen.
  const std::optional<MigrationResult> finished =
      FinishStoppedMigration(userData, store, [](const PlayerProfile&) { return ""; });
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->message, "");
  EXPECT_THAT(Leftovers(folder.Path()), IsEmpty());
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Installation));
}

// The start finishes a stopped migration only into the current profile. While another is current, or its profile
// can't be read, the journal waits; once its profile is gone, what it had under way goes with it.
TEST(MigrationJournal, IsFinishedOnlyIntoTheCurrentProfile) {
  const struct {
    std::string_view name;
    Tree layOut;
    std::string removed;
    bool journalStays;
    bool finished;
  } cases[] = {
      {"its profile is current", {}, "", false, true},
      {"another profile is current",
       {{"store/store.toml", "current = 'B'\n"}, {"store/profiles/B/profile.toml", "created = 1\n"}},
       "",
       true,
       false},
      // Keeping the profile's data replaces nothing: asked again, either answer leaves the profile whole.
      {"another profile is current, and the profile's data was kept",
       {{"store/store.toml", "current = 'B'\n"},
        {"store/profiles/B/profile.toml", "created = 1\n"},
        {"userdata/profile_migration.journal", "profile = 'A'\nkeep = 1\nbackup = 'stopped A'\n"}},
       "",
       false,
       false},
      // A file that can't be read just now, as a folder under its name can't.
      {"its profile can't be read just now",
       {{"store/profiles/A/profile.toml/x", ""}},
       "store/profiles/A/profile.toml",
       true,
       false},
      {"its profile's folder has no profile", {}, "store/profiles/A/profile.toml", false, false},
      {"its profile was deleted", {}, "store/profiles/A", false, false},
  };
  for (const auto& row : cases) {
    const Conflict conflict;
    test::WriteTree(conflict.folder.Path(), kStoppedMigration);
    if (!row.removed.empty()) fs::remove_all(conflict.folder / row.removed);
    test::WriteTree(conflict.folder.Path(), row.layOut);

    const std::optional<MigrationResult> finishing =
        FinishStoppedMigration(conflict.userData, LoadStore(), [](const PlayerProfile&) { return ""; });
    EXPECT_EQ(finishing.has_value(), row.finished) << row.name;
    EXPECT_EQ(IsInstallationMigrated(conflict.userData, LoadStore()), row.finished) << row.name;
    EXPECT_EQ(MigrationUnfinished(conflict.userData), row.journalStays) << row.name;
    if (!row.journalStays) {
      EXPECT_THAT(Leftovers(conflict.folder.Path()), IsEmpty()) << row.name;
    }
    if (row.name == "another profile is current") {
      // Its copy under way is settled all the same: the journal's migration runs again when it is current.
      EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::Original());
    } else if (row.name == "its profile can't be read just now") {
      EXPECT_TRUE(fs::exists(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711.part/band/slot"));
    }
  }
}

TEST_F(Migration, TheStartDropsTheJournalOfAProfileDeletedAfterItReadTheStore) {
  test::WriteTree(folder.Path(), kStoppedMigration);
  test::WriteTree(root, {{"profiles/B/profile.toml", "created = 2\n"}});
  ProfileStore other = LoadStore();
  const ProfileStore read = other;  // by the start, before another launcher deletes the profile
  ASSERT_TRUE(DeleteProfile(other, "A", "1"));
  EXPECT_FALSE(FinishStoppedMigration(userData, read, [](const PlayerProfile&) { return ""; }));
  EXPECT_FALSE(MigrationUnfinished(userData));
  EXPECT_THAT(Leftovers(userData), IsEmpty());
  EXPECT_THAT(Leftovers(root), IsEmpty());
}

TEST_F(Migration, TheStartClearsWhatARecordedMigrationLeftAsideWithoutTheInstallationsFolders) {
  // Recorded, with the profile's saves replaced but still aside; the installation's saves have gone since.
  ASSERT_EQ(Migrate(Keep::Installation).message, "");
  test::WriteTree(profileFolder, {{"B13EBABEBABEBABE/5D4E0711.old/band/slot", "profile's band"}});
  test::WriteFile(userData / "profile_migration.journal", "profile = 'A'\nkeep = 0\nbackup = 'none'\n");
  fs::remove_all(userData / "B13EBABEBABEBABE");

  EXPECT_FALSE(FinishStoppedMigration(userData, store, [](const PlayerProfile&) { return ""; }));
  EXPECT_THAT(Leftovers(folder.Path()), IsEmpty());
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Installation));
}

TEST_F(Migration, SaysWhatKeepsItFromTakingTheLockUnlessAnotherHasIt) {
  fs::create_directories(root / "migration.lock");  // a lock that no one holds and no one can take
  EXPECT_THAT(Migrate(Keep::Installation).message, StartsWith(platform::ToUtf8(root / "migration.lock") + ": "));
  EXPECT_EQ(test::ReadTree(profileFolder), Original());
}

TEST_F(Migration, TakesAFolderWaitingAsideForTheProfilesOwn) {
  // Another installation's migration was stopped with the profile's saves aside, before its copy took their name.
  fs::rename(profileFolder / "B13EBABEBABEBABE/5D4E0711", profileFolder / "B13EBABEBABEBABE/5D4E0711.old");
  EXPECT_TRUE(ProfileHasInstallationData(store.profiles.at(0), data));
  EXPECT_EQ(Migrate(Keep::Profile).message, "");
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Profile));
}

TEST_F(Migration, PutsTheNamesOfEachFolderOfACopyOnTheDiskBeforeTheCopyCounts) {
  std::vector<platform::FileOperationLog::Entry> entries;
  {
    const platform::FileOperationLog log;
    ASSERT_EQ(Migrate(Keep::Installation).message, "");
    entries = log.Entries();
  }
  std::set<fs::path> synced;
  int copies = 0;
  for (const platform::FileOperationLog::Entry& entry : entries) {
    if (entry.operation == platform::LoggedOperation::SyncFolder) synced.insert(entry.path.lexically_normal());
    if (entry.operation != platform::LoggedOperation::Move || entry.path.extension() != ".part") continue;
    ++copies;
    for (const std::string& below : test::ListTree(entry.destination)) {
      if (fs::is_directory(entry.destination / below)) {
        EXPECT_TRUE(synced.contains((entry.path / platform::ToPath(below)).lexically_normal())) << below;
      }
    }
    EXPECT_TRUE(synced.contains(entry.path.lexically_normal())) << platform::ToUtf8(entry.path);
  }
  EXPECT_EQ(copies, 3);  // the saves, their backup and the settings
}

TEST(MigrationSweep, LosesNoSaveAndEitherFailsOrCompletes) {
  std::set<std::string> messages;
  for (const Keep keep : {Keep::Installation, Keep::Profile}) {
    test::SweepFileFailures([&](test::FaultyRun& run) {
      const Conflict conflict;
      MigrationResult result;
      run([&] { result = conflict.Migrate(keep); });
      EXPECT_THAT(test::ReadTree(conflict.userData), IsSupersetOf(kInstallationFiles));
      EXPECT_TRUE(::testing::Value(test::ReadTree(conflict.profileFolder), IsSupersetOf(kProfileSaves)) ||
                  ::testing::Value(conflict.BackedUp(), IsSupersetOf(kProfileSaves)));
      EXPECT_TRUE(LoadUnlockState(conflict.profileFolder / "achievements/5D4E0711.toml").contains(8));
      EXPECT_EQ(IsInstallationMigrated(conflict.userData, conflict.store), result.ok);
      EXPECT_EQ(result.message.empty(), result.ok);
      EXPECT_TRUE(result.ok || run.Faulted());
      messages.insert(result.message);

      // A failure leaves nothing under way that the next start would finish unasked: the player is asked again.
      const std::optional<MigrationResult> finishing =
          FinishStoppedMigration(conflict.userData, LoadStore(), [](const PlayerProfile&) { return ""; });
      EXPECT_FALSE(finishing) << finishing->message;
      EXPECT_FALSE(MigrationUnfinished(conflict.userData));
      EXPECT_THAT(Leftovers(conflict.folder.Path()), IsEmpty());
      EXPECT_EQ(IsInstallationMigrated(conflict.userData, conflict.store), result.ok);
      if (!result.ok) {
        EXPECT_EQ(conflict.Migrate(keep).message, "");
      }
      EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::MigratedProfile(keep));
      if (keep == Keep::Installation) {
        EXPECT_THAT(conflict.BackedUp(), IsSupersetOf(kProfileSaves));
      } else {
        EXPECT_THAT(conflict.BackedUp(), IsEmpty());
      }
    });
  }
  // A folder that could not take its copy's place says what failed, as every failure does.
  EXPECT_THAT(messages, Contains(AllOf(StartsWith("move "), HasSubstr("5D4E0711"))));
}

// Saves, settings and unlock state on both sides, so that the copy replaces two folders and merges a file.
struct SmallConflict {
  explicit SmallConflict(const fs::path& folder)
      : root(folder / "store"), userData(folder / "userdata"), profileFolder(root / "profiles" / "A") {}

  inline static const Tree kInstallation = {{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"},
                                            {"5D4E0711/profile/User/options", "installation's"},
                                            {"achievements/5D4E0711.toml", "[unlocked]\n4.filetime = 100\n"}};
  // Its data where the installation's goes: what a backup keeps.
  inline static const Tree kProfileData = {{"B13EBABEBABEBABE/5D4E0711/slot", "profile's"},
                                           {"B13EBABEBABEBABE/5D4E0711/extra", "profile's"},
                                           {"5D4E0711/profile/options", "profile's"}};
  inline static const std::string kProfileUnlocks = "[unlocked]\n5.filetime = 7\n";

  static Tree Profile() { return ProfileFiles(kProfileData, kProfileUnlocks); }

  static Tree Migrated(Keep keep) {
    return ProfileFiles(keep == Keep::Profile ? kProfileData
                                              : Tree{{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"},
                                                     {"5D4E0711/profile/options", "installation's"}},
                        FormatUnlockState({{4, 100}, {5, 7}}));
  }

  void LayOut() const {
    test::WriteTree(userData, kInstallation);
    test::WriteTree(profileFolder, Profile());
  }

  ProfileStore Store() const { return {.root = root, .profiles = {{.id = "A", .folder = profileFolder}}}; }

  MigrationResult Migrate(const ProfileStore& store, Keep keep) const {
    return MigrateInstallation(userData, ScanInstallation(userData), store.profiles.at(0), keep, store, "Moved");
  }

  std::set<std::pair<std::string, std::string>> BackedUp() const { return BackedUpIn(root); }

  fs::path root, userData, profileFolder;
};

class MigrationStopped : public ::testing::TestWithParam<Keep> {};

TEST_P(MigrationStopped, LeavesTheProfileAsItWasOrAsTheChoiceMakesItAndNothingForGood) {
  test::SweepStoppedJob({
      .layOut = [](const fs::path& folder) { SmallConflict(folder).LayOut(); },
      .job =
          [](const fs::path& folder) {
            std::ignore = SmallConflict(folder).Migrate(SmallConflict(folder).Store(), GetParam());
          },
      .nextStart =
          [](const fs::path& folder, int, bool finished) {
            const SmallConflict files(folder);
            const test::ScopedEnvironment rootVariable("QUORVANT_VESSIKS_DIR", platform::ToUtf8(files.root));
            const ProfileStore store = LoadStore();
            // The launcher's start.
            FinishStoppedProfileCreations(store);
            const std::optional<MigrationResult> finishing =
                FinishStoppedMigration(files.userData, store, [](const PlayerProfile&) { return "Moved"; });
            EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;

            EXPECT_THAT(Leftovers(folder), IsEmpty());
            EXPECT_FALSE(MigrationUnfinished(files.userData));
            EXPECT_THAT(test::ReadTree(files.userData), IsSupersetOf(SmallConflict::kInstallation));
            const bool migrated = IsInstallationMigrated(files.userData, store);
            EXPECT_TRUE(migrated || !finished);
            if (migrated) {
              EXPECT_EQ(test::ReadTree(files.profileFolder), SmallConflict::Migrated(GetParam()));
            } else {
              // Stopped before it changed anything, so the player is asked again.
              EXPECT_EQ(test::ReadTree(files.profileFolder), SmallConflict::Profile());
              EXPECT_EQ(files.Migrate(store, GetParam()).message, "");
              EXPECT_EQ(test::ReadTree(files.profileFolder), SmallConflict::Migrated(GetParam()));
            }
            EXPECT_EQ(test::ReadFile(files.userData / "SAVES MOVED.txt"),
                      "\xEF\xBB\xBF"
                      "Moved");
            if (GetParam() == Keep::Installation) {
              EXPECT_THAT(files.BackedUp(), IsSupersetOf(SmallConflict::kProfileData));
            } else {
              EXPECT_THAT(files.BackedUp(), IsEmpty());
            }
          },
  });
}

INSTANTIATE_TEST_SUITE_P(EitherChoice, MigrationStopped, ::testing::Values(Keep::Installation, Keep::Profile),
                         [](const auto& keep) {
                           return std::string(keep.param == Keep::Profile ? "ProfilesKept" : "InstallationsKept");
                         });

TEST_F(Migration, NeverWritesIntoABackupThatExists) {
  // What earlier tries left, named as this one would name its own if it began in this second or the next.
  const Tree earlier = {{"B13EBABEBABEBABE/5D4E0711/band/slot", "an earlier try's"}};
  const int64_t now = platform::UnixTime();
  std::set<fs::path> taken;
  for (const int64_t second : {now, now + 1}) {
    taken.insert(root / "backups" / platform::ToPath(platform::FormatLocalTime(second, "%Y%m%d-%H%M%S A")));
    test::WriteTree(*taken.rbegin(), earlier);
  }
  ASSERT_EQ(Migrate(Keep::Installation).message, "");
  const auto backups = platform::ListFolder(root / "backups").entries;
  ASSERT_EQ(backups.size(), 3u);
  for (const auto& backup : backups) {
    EXPECT_EQ(test::ReadTree(backup.path), taken.contains(backup.path) ? earlier : kProfileSaves);
  }
}

TEST_F(Migration, CopiesASaveThatIsReadOnly) {
  // Its copy is read-only too, and is flushed all the same.
  fs::permissions(userData / "B13EBABEBABEBABE/5D4E0711/scores",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Migrate(Keep::Installation).message, "");
  EXPECT_EQ(test::ReadFile(profileFolder / "B13EBABEBABEBABE/5D4E0711/scores"), "installation's scores");
}

// What a migration or a profile's creation has under way, as a reader on another thread or in another process finds it.
TEST_F(Store, ReadersAndTheStartLeaveWorkUnderWayAlone) {
  test::WriteTree(root, {{"profiles/A/profile.toml", ""},
                         {"profiles/A/B13EBABEBABEBABE/5D4E0711.part/slot", "a copy"},
                         {"profiles/A/5D4E0711/profile.old/options", "the profile's, aside"},
                         {"profiles/A/5D4E0711/profile.part/options", "a copy"},
                         {"store.toml.tmp", "written by another launcher"},
                         {fmt::format("profiles.{}.part/B/profile.toml", platform::CurrentProcessId()), ""}});
  fs::create_directories(root / "backups/20240101-000000 A/B13EBABEBABEBABE");
  const std::set<std::string> before = test::ListTree(root);
  std::ignore = LoadStore();
  EXPECT_TRUE(CurrentProfileFolder(folder / "userdata").ok);
  FinishStoppedProfileCreations(LoadStore());
  EXPECT_EQ(test::ListTree(root), before);
}

TEST_F(Migration, RefusesAReadOnlyStore) {
  store.readOnly = true;
  EXPECT_EQ(Migrate(Keep::Installation).message, "the profiles were saved by a newer launcher");
  EXPECT_EQ(test::ReadTree(userData), kInstallationFiles);
}

TEST_F(Migration, NeverWritesThroughALink) {
  if (platform::kWindows) GTEST_SKIP() << "Wine can't make links";
  const fs::path saves = profileFolder / "B13EBABEBABEBABE/5D4E0711";
  fs::rename(saves, folder / "elsewhere");
  fs::create_directory_symlink(folder / "elsewhere", saves);
  EXPECT_THAT(Migrate(Keep::Installation).message, HasSubstr("link"));
  EXPECT_EQ(test::ReadFile(folder / "elsewhere/band/slot"), "profile's band");
}

TEST_F(Store, VerifyCopySeesTheLastByteAndAFailedWalk) {
  const std::string block(65536, 'x');
  test::WriteTree(root, {{"source/save", block + "a"}, {"copy/save", block + "b"}});
  std::string error;
  EXPECT_FALSE(VerifyCopy(root / "source", root / "copy", error));
  EXPECT_EQ(error, "check " + platform::ToUtf8(root / "source" / "save") + ": the copy differs");
  EXPECT_FALSE(VerifyCopy(root / "missing", root / "copy", error));
  EXPECT_THAT(error, HasSubstr("missing"));
}

// A launcher whose store was read before another launcher deleted the profile: the copy must not make the profile's
// folder again, as one without profile.toml that no launcher lists or removes, and call that a success.
TEST_F(Migration, FailsIntoAProfileDeletedSinceTheStoreWasRead) {
  test::WriteTree(root, {{"profiles/B/profile.toml", "created = 2\n"}});
  ProfileStore other = LoadStore();
  const ProfileStore stale = other;
  ASSERT_TRUE(DeleteProfile(other, "A", "1"));

  const MigrationResult result = MigrateInstallation(userData, data, *stale.Find("A"), Keep::Installation, stale, "");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(fs::exists(profileFolder));
}

// Two launchers of one installation both ask; the player answers "This installation's" in one, which is stopped once
// it has replaced the saves but not the settings, and then "The profile's" in the other. That is refused, and the next
// start finishes the stopped one as it was chosen, rather than leave saves of one side and settings of the other.
TEST_F(Migration, AChoiceMadeWhileAStoppedMigrationWaitsIsRefused) {
  // As the stop left it.
  const fs::path saves = profileFolder / "B13EBABEBABEBABE/5D4E0711";
  test::WriteTree(profileFolder, {{"5D4E0711/profile/options", "profile's options"}});
  test::WriteTree(root / "backups/stopped A/B13EBABEBABEBABE/5D4E0711",
                  {{"band/slot", "profile's band"}, {"extra", "profile's extra"}});
  fs::remove_all(saves);
  test::WriteTree(saves, {{"band/slot", "installation's band"}, {"scores", "installation's scores"}});
  test::WriteFile(userData / "profile_migration.journal", "profile = 'A'\nkeep = 0\nbackup = 'stopped A'\n");
  const Tree stopped = test::ReadTree(profileFolder);

  EXPECT_EQ(Migrate(Keep::Profile).message, "a stopped migration of this installation waits to be finished");
  EXPECT_EQ(test::ReadTree(profileFolder), stopped);
  EXPECT_TRUE(FinishStoppedMigration(userData, LoadStore(), [](const PlayerProfile&) { return ""; }));
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Installation));
}

}  // namespace
}  // namespace profile_store
