// What the launcher's start makes of what a stopped migration left.
#include <regex>
#include <thread>

#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"
#include "profile_store/installation.h"
#include "profile_store/store_files.h"
#include "tests/profile_store/store_fixture.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/stopped_job.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using test::Tree;

// Saves and settings on both sides, so that a stop can fall between the two folders' copies. The unlock state's merge
// is a whole-file write, swept on its own.
const Tree kInstallation = {{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"},
                            {"5D4E0711/profile/User/options", "installation's"}};
const Tree kProfile = {{"profile.toml", ""},
                       {"B13EBABEBABEBABE/5D4E0711/slot", "profile's"},
                       {"B13EBABEBABEBABE/5D4E0711/extra", "profile's"},
                       {"5D4E0711/profile/options", "profile's"}};

std::string NoNote(const PlayerProfile&) { return ""; }

// A start that meets a stopped migration into a folder that is no profile any more (its profile.toml went: no start
// settles it with the profiles) drops the journal only once the folder's saves are back from aside: a folder that could
// not be listed is not one that was settled.
TEST(MigrationStart, TheStartDropsAJournalOnlyOnceItsFoldersSavesAreBack) {
  test::SweepFileFailures([](test::FaultyRun& run) {
    const TempStore temp;
    const fs::path userData = temp.folder / "userdata";
    test::WriteTree(userData, kInstallation);
    test::WriteTree(temp.root, {{"profiles/B/profile.toml", "created = 2\n"},
                                {"profiles/A/B13EBABEBABEBABE/5D4E0711.old/slot", "profile's"},
                                {"profiles/A/B13EBABEBABEBABE/5D4E0711.part/slot", "installation's"},
                                {"backups/b/B13EBABEBABEBABE/5D4E0711/slot", "profile's"}});
    test::WriteFile(userData / "profile_migration.journal", "profile = 'A'\nkeep = 0\nbackup = 'b'\n");
    run([&] { std::ignore = FinishStoppedMigration(userData, LoadStore(), NoNote); });
    const bool journal = fs::exists(userData / "profile_migration.journal");
    const bool back = fs::exists(temp.root / "profiles/A/B13EBABEBABEBABE/5D4E0711/slot");
    EXPECT_TRUE(journal || back) << "the journal went while the folder's saves still wait aside";
  });
}

// The migration lock of another process: it keeps this one out while it lives, and goes with it when it is killed.
TEST_F(Store, TheMigrationLockOfAnotherProcessHoldsUntilItIsKilled) {
  const test::ChildStep child([](const fs::path& folder) {
    const auto lock = platform::FileLock::Take(folder / "migration.lock");
    if (!lock) platform::EndCurrentProcess(3);
    test::WriteFile(folder / "taken", "");
    std::this_thread::sleep_for(std::chrono::seconds(60));
  });
  fs::create_directories(root);
  platform::Process holder = child.Start(root);
  for (int wait = 0; wait < 200 && !fs::exists(root / "taken"); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(root / "taken"));
  const auto refused = platform::FileLock::Take(root / "migration.lock");
  EXPECT_FALSE(refused);
  EXPECT_TRUE(!refused && platform::FileLock::Refused(refused.GetStatus()));
  holder.Terminate();
  std::ignore = holder.Wait();
  EXPECT_TRUE(platform::FileLock::Take(root / "migration.lock"));
}

// Each stop of the next start, after each stop of a migration: the start's own steps are a job that writes the
// player's files too.
class MigrationStartStopped : public ::testing::TestWithParam<Keep> {};

struct Files {
  explicit Files(const fs::path& folder)
      : root(folder / "store"), userData(folder / "userdata"), profileFolder(root / "profiles" / "A") {}
  fs::path root, userData, profileFolder;
};

// The job names its backup and dates its record by the clock: the same stop, run again, is to leave the same files.
void SetTheClockAside(const fs::path& folder) {
  const Files files(folder);
  for (const auto& entry : platform::ListFolder(files.root / "backups").entries) {
    fs::rename(entry.path, files.root / "backups" / "fixed A");
  }
  for (const char* name : {"profile_migration.journal", "profile_migration.journal.tmp", "profile_migration.toml",
                           "profile_migration.toml.tmp"}) {
    const fs::path path = files.userData / name;
    if (!fs::exists(path)) continue;
    std::string text = test::ReadFile(path);
    text = std::regex_replace(text, std::regex("backup = \"[^\"]*\""), "backup = \"fixed A\"");
    text = std::regex_replace(text, std::regex("date = [0-9]+"), "date = 0");
    text = std::regex_replace(text, std::regex("folder = \"[^\"]*\""), "folder = \"the profile's\"");
    test::WriteFile(path, text);
  }
}

TEST_P(MigrationStartStopped, LosesNothingAndLeavesNothingForGood) {
  // A child for each stop of the start after each stop of the migration, and Wine starts a program many times slower
  // than Linux. The start's steps are the same on both systems, and the migration's own stops are swept under Wine.
  if (platform::kWindows) GTEST_SKIP() << "too slow under Wine";
  test::SweepStoppedStart(
      {
          .layOut =
              [](const fs::path& folder) {
                const Files files(folder);
                test::WriteTree(files.userData, kInstallation);
                test::WriteTree(files.profileFolder, kProfile);
              },
          .job =
              [](const fs::path& folder) {
                const Files files(folder);
                const ProfileStore store{
                    .root = files.root, .current = "A", .profiles = {{.id = "A", .folder = files.profileFolder}}};
                std::ignore = MigrateInstallation(files.userData, ScanInstallation(files.userData),
                                                  store.profiles.at(0), GetParam(), store, "Moved");
              },
          .nextStart =
              [](const fs::path& folder, int, bool) {
                const Files files(folder);
                const test::ScopedEnvironment rootVariable("QUORVANT_VESSIKS_DIR", platform::ToUtf8(files.root));
                const ProfileStore store = LoadStore();
                const auto finishing = FinishStoppedMigration(files.userData, store, NoNote);
                EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;
                EXPECT_FALSE(MigrationUnfinished(files.userData));
                for (const std::string& path : test::ListTree(folder)) {
                  for (const std::string_view suffix : {".tmp", ".part", ".old", ".journal"}) {
                    EXPECT_FALSE(path.ends_with(suffix)) << path;
                  }
                }
                const bool migrated = IsInstallationMigrated(files.userData, store);
                const Tree profile = test::ReadTree(files.profileFolder);
                if (!migrated) {
                  EXPECT_EQ(profile.at("B13EBABEBABEBABE/5D4E0711/extra"), "profile's");
                } else if (GetParam() == Keep::Profile) {
                  EXPECT_EQ(profile.at("B13EBABEBABEBABE/5D4E0711/slot"), "profile's");
                  EXPECT_EQ(profile.at("5D4E0711/profile/options"), "profile's");
                } else {
                  EXPECT_EQ(profile.at("B13EBABEBABEBABE/5D4E0711/slot"), "installation's");
                  EXPECT_EQ(profile.at("5D4E0711/profile/options"), "installation's");
                  EXPECT_FALSE(profile.contains("B13EBABEBABEBABE/5D4E0711/extra"));
                }
              },
          .onStop = [](const fs::path& folder, int, bool) { SetTheClockAside(folder); },
      },
      [](const fs::path& folder) {
        const Files files(folder);
        const test::ScopedEnvironment rootVariable("QUORVANT_VESSIKS_DIR", platform::ToUtf8(files.root));
        std::ignore = FinishStoppedMigration(files.userData, LoadStore(), NoNote);
      });
}

INSTANTIATE_TEST_SUITE_P(EitherChoice, MigrationStartStopped, ::testing::Values(Keep::Installation, Keep::Profile),
                         [](const auto& keep) {
                           return std::string(keep.param == Keep::Profile ? "ProfilesKept" : "InstallationsKept");
                         });

}  // namespace
}  // namespace profile_store
