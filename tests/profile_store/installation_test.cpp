#include "profile_store/installation.h"

#include <set>

#include "platform/clock.h"
#include "platform/file_system.h"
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

// An installation with data of its own, and a current profile that has saves for the same game.
struct Conflict : TempStore {
  Conflict() {
    test::WriteTree(userData, kInstallationFiles);
    test::WriteTree(profileFolder, kProfileSaves);
    test::WriteTree(profileFolder, {{"profile.toml", ""}, {"achievements/5D4E0711.toml", kProfileUnlocks}});
    store = LoadStore();
    data = ScanInstallation(userData);
  }

  MigrationResult Migrate(Keep keep, std::string_view note = {}) const {
    return MigrateInstallation(userData, data, store.profiles.at(0), keep, store, note);
  }

  Tree Backup() const {
    const auto backups = platform::ListFolder(root / "backups").entries;
    return backups.empty() ? Tree() : test::ReadTree(backups[0].path);
  }

  static Tree MigratedProfile(Keep keep) {
    Tree files = keep == Keep::Profile ? kProfileSaves
                                       : Tree{{"B13EBABEBABEBABE/5D4E0711/band/slot", "installation's band"},
                                              {"B13EBABEBABEBABE/5D4E0711/scores", "installation's scores"}};
    files.insert({{"profile.toml", ""},
                  {"5D4E0711/profile/options", "installation's options"},
                  {"achievements/5D4E0711.toml", kMergedUnlocks}});
    return files;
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

TEST(MigrationSweep, LosesNoSaveAndEitherFailsOrCompletes) {
  for (const Keep keep : {Keep::Installation, Keep::Profile}) {
    test::SweepFileFailures([&](test::FaultyRun& run) {
      const Conflict conflict;
      MigrationResult result;
      run([&] { result = conflict.Migrate(keep); });
      std::ignore = LoadStore();  // the next start, which removes what a failure left aside

      const Tree profile = test::ReadTree(conflict.profileFolder);
      EXPECT_THAT(test::ReadTree(conflict.userData), IsSupersetOf(kInstallationFiles));
      EXPECT_TRUE(::testing::Value(profile, IsSupersetOf(kProfileSaves)) || conflict.Backup() == kProfileSaves);
      EXPECT_TRUE(LoadUnlockState(conflict.profileFolder / "achievements/5D4E0711.toml").contains(8));
      EXPECT_EQ(IsInstallationMigrated(conflict.userData, conflict.store), result.ok);
      EXPECT_EQ(result.message.empty(), result.ok);
      EXPECT_TRUE(result.ok || run.Faulted());
      if (result.ok) {
        EXPECT_EQ(profile, Conflict::MigratedProfile(keep));
        EXPECT_EQ(conflict.Backup(), keep == Keep::Profile ? Tree() : kProfileSaves);
      }
    });
  }
}

// The files of a tree whose paths begin with the prefix, without it.
Tree Below(const Tree& tree, std::string_view prefix) {
  Tree below;
  for (const auto& [path, contents] : tree) {
    if (path.starts_with(prefix)) below.emplace(path.substr(prefix.size()), contents);
  }
  return below;
}

// The files and folders below the folder named as a job names its work for the time being.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& path : test::ListTree(folder)) {
    if (path.ends_with(".tmp") || path.ends_with(".part") || path.ends_with(".old")) found.push_back(path);
  }
  return found;
}

// Saves on both sides and settings on the installation's alone, so that the copy both replaces a folder and fills one.
struct SmallConflict {
  explicit SmallConflict(const fs::path& folder)
      : root(folder / "store"), userData(folder / "userdata"), profileFolder(root / "profiles" / "A") {}

  static constexpr char kSaves[] = "B13EBABEBABEBABE/5D4E0711/";
  inline static const Tree kInstallation = {{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"},
                                            {"5D4E0711/profile/User/options", "installation's"}};
  inline static const Tree kProfile = {{"B13EBABEBABEBABE/5D4E0711/slot", "profile's"},
                                       {"B13EBABEBABEBABE/5D4E0711/extra", "profile's"},
                                       {"profile.toml", ""}};
  inline static const Tree kMigrated = {{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"},
                                        {"5D4E0711/profile/options", "installation's"},
                                        {"profile.toml", ""}};

  void LayOut() const {
    test::WriteTree(userData, kInstallation);
    test::WriteTree(profileFolder, kProfile);
  }

  MigrationResult Migrate(const ProfileStore& store, const InstallationData& data) const {
    return MigrateInstallation(userData, data, store.profiles.at(0), Keep::Installation, store, "Moved");
  }

  fs::path root, userData, profileFolder;
};

TEST(MigrationStopped, LeavesTheProfilesSavesOrTheInstallationsWholeAndNothingForGood) {
  test::SweepStoppedJob({
      .layOut = [](const fs::path& folder) { SmallConflict(folder).LayOut(); },
      .job =
          [](const fs::path& folder) {
            const SmallConflict files(folder);
            const ProfileStore store{.root = files.root, .profiles = {{.id = "A", .folder = files.profileFolder}}};
            std::ignore = files.Migrate(store, {.saves = {files.userData / "B13EBABEBABEBABE/5D4E0711"},
                                                .settings = {files.userData / "5D4E0711/profile/User"}});
          },
      .nextStart =
          [](const fs::path& folder, int, bool finished) {
            const SmallConflict files(folder);
            const test::ScopedEnvironment rootVariable("QUORVANT_VESSIKS_DIR", platform::ToUtf8(files.root));
            const ProfileStore store = LoadStore();
            FinishStoppedMigration(files.userData, store, [](const PlayerProfile&) { return "Moved"; });

            const Tree profile = test::ReadTree(files.profileFolder);
            const Tree saves = Below(profile, SmallConflict::kSaves);
            EXPECT_TRUE(saves == Below(SmallConflict::kProfile, SmallConflict::kSaves) ||
                        saves == Below(SmallConflict::kInstallation, SmallConflict::kSaves))
                << ::testing::PrintToString(saves);
            const Tree settings = Below(profile, "5D4E0711/profile/");
            EXPECT_TRUE(settings.empty() || settings == (Tree{{"options", "installation's"}}));
            EXPECT_THAT(test::ReadTree(files.userData), IsSupersetOf(SmallConflict::kInstallation));

            const bool migrated = IsInstallationMigrated(files.userData, store);
            EXPECT_TRUE(migrated || !finished);
            if (migrated) {
              EXPECT_EQ(profile, SmallConflict::kMigrated);
            } else {
              // As the player would choose again.
              EXPECT_EQ(files.Migrate(store, ScanInstallation(files.userData)).message, "");
              EXPECT_EQ(test::ReadTree(files.profileFolder), SmallConflict::kMigrated);
            }
            EXPECT_EQ(test::ReadFile(files.userData / "SAVES MOVED.txt"),
                      "\xEF\xBB\xBF"
                      "Moved");
            EXPECT_THAT(Leftovers(folder), IsEmpty());
            std::vector<Tree> backups;
            for (const auto& entry : platform::ListFolder(files.root / "backups").entries) {
              backups.push_back(test::ReadTree(entry.path));
            }
            EXPECT_THAT(backups, Contains(Tree{{"B13EBABEBABEBABE/5D4E0711/slot", "profile's"},
                                               {"B13EBABEBABEBABE/5D4E0711/extra", "profile's"}}));
            EXPECT_THAT(backups, Not(Contains(Tree())));
          },
  });
}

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

}  // namespace
}  // namespace profile_store
