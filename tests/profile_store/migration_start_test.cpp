// What the launcher's start makes of what a stopped migration left.
#include <fmt/core.h>

#include <map>
#include <regex>
#include <thread>

#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"
#include "profile_store/installation.h"
#include "profile_store/store_files.h"
#include "tests/profile_store/migration_fixture.h"
#include "tests/profile_store/store_fixture.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/stopped_job.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using test::Tree;

// A start that meets a stopped migration whose journal committed, with the profile's saves aside and their copy not yet
// in their place, while another profile is current: under failures at each of its file operations, the journal goes
// only once the saves are in place and the migration recorded, and a next start finishes what is left. Where only the
// record could not be written, the result says that the saves are in the profile.
TEST(MigrationStart, TheStartDropsAJournalOnlyOnceItsWorkIsDone) {
  test::SweepFileFailures([](test::FaultyRun& run) {
    const TempStore temp;
    const fs::path userData = temp.folder / "userdata";
    test::WriteTree(userData, {{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"}});
    test::WriteTree(temp.root, {{"store.toml", "current = 'B'\n"},
                                {"profiles/A/profile.toml", ""},
                                {"profiles/B/profile.toml", "created = 2\n"},
                                {"profiles/A/B13EBABEBABEBABE/5D4E0711.0123456789abcdef.old/slot", "profile's"},
                                {"profiles/A/B13EBABEBABEBABE/5D4E0711.0123456789abcdef.part/slot", "installation's"},
                                {"backups/b/B13EBABEBABEBABE/5D4E0711/slot", "profile's"}});
    test::WriteTree(temp.root / "profiles/A", kPlayersOwnFolders);
    test::WriteFile(temp.root / "migration.journal",
                    fmt::format("profile = 'A'\ninstallation = {}\nwork = '0123456789abcdef'\nbackup = 'b'\nnote = ''\n"
                                "committed = true\n[[place]]\nin = 'B13EBABEBABEBABE'\nname = '5D4E0711'\n"
                                "aside = true\n",
                                TomlQuote(platform::ToUtf8(userData))));
    std::optional<MigrationResult> stopped;
    run([&] { stopped = FinishStoppedMigration(userData, LoadStore()); });
    const bool journal = fs::exists(temp.root / "migration.journal");
    const Tree saves = test::ReadTree(temp.root / "profiles/A/B13EBABEBABEBABE/5D4E0711");
    const bool migrated = IsInstallationMigrated(userData, LoadStore());
    EXPECT_TRUE(!journal || !migrated || (stopped && stopped->ok)) << "a failure reported after the record";
    EXPECT_TRUE(journal || (migrated && saves == (Tree{{"slot", "installation's"}})))
        << "the journal went before its work was done";
    if (stopped && !stopped->ok) {
      const bool recordFailed = stopped->message.starts_with("write " + platform::ToUtf8(userData));
      EXPECT_EQ(stopped->recordPending, recordFailed) << stopped->message;
      if (stopped->recordPending) {
        EXPECT_EQ(saves, (Tree{{"slot", "installation's"}}));
      }
    }
    EXPECT_THAT(test::ReadTree(temp.root / "profiles/A"), ::testing::IsSupersetOf(kPlayersOwnFolders));

    const std::optional<MigrationResult> finishing = FinishStoppedMigration(userData, LoadStore());
    EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;
    EXPECT_FALSE(fs::exists(temp.root / "migration.journal"));
    EXPECT_EQ(test::ReadTree(temp.root / "profiles/A"),
              With({{"profile.toml", ""}, {"B13EBABEBABEBABE/5D4E0711/slot", "installation's"}}, kPlayersOwnFolders));
    EXPECT_TRUE(IsInstallationMigrated(userData, LoadStore()));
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
// player's files too. The unlock state's merge is a whole-file write, swept with the migration's own stops.
class MigrationStartStopped : public ::testing::TestWithParam<Keep> {};

// The token that the job's work names carry, once its journal, or the journal's first write, is there.
std::optional<std::string> WorkToken(const SmallConflict& files) {
  static const std::regex kWork("work = \"([0-9a-f]+)\"");
  for (const fs::path& path : {files.root / "migration.journal", files.root / "migration.journal.tmp"}) {
    const std::string text = test::ReadFile(path);
    if (std::smatch work; std::regex_search(text, work, kWork)) return work[1].str();
  }
  return std::nullopt;
}

// The job names its backup and dates its record by the clock, and takes a new token for its work names: the same
// stop, run again, is to leave the same files.
void SetTheClockAside(const fs::path& folder) {
  const SmallConflict files(folder);
  if (const std::optional<std::string> token = WorkToken(files)) {
    constexpr std::string_view kSameToken = "00000000000000aa";
    const std::set<std::string> names = test::ListTree(folder);
    // Deepest first, so that each name still holds the path where it is.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      const fs::path path = folder / platform::ToPath(*name);
      std::string leaf = platform::ToUtf8(path.filename());
      if (const size_t at = leaf.find(*token); at != std::string::npos) {
        fs::rename(path, path.parent_path() / platform::ToPath(leaf.replace(at, token->size(), kSameToken)));
      }
    }
    for (const fs::path& path : {files.root / "migration.journal", files.root / "migration.journal.tmp"}) {
      if (!fs::exists(path)) continue;
      test::WriteFile(path, std::regex_replace(test::ReadFile(path), std::regex(*token), std::string(kSameToken)));
    }
  }
  const std::regex stamp("[0-9]{8}-[0-9]{6} A");
  for (const auto& entry : platform::ListFolder(files.root / "backups").entries) {
    if (entry.name != kEarlierBackup) {
      fs::rename(entry.path, files.root / "backups" / std::regex_replace(entry.name, stamp, "20000101-000000 A"));
    }
  }
  for (const fs::path& path :
       {files.root / "migration.journal", files.root / "migration.journal.tmp",
        files.userData / "profile_migration.toml", files.userData / "profile_migration.toml.tmp"}) {
    if (!fs::exists(path)) continue;
    std::string text = test::ReadFile(path);
    text = std::regex_replace(text, std::regex("\"[0-9]{8}-[0-9]{6} A"), "\"20000101-000000 A");
    text = std::regex_replace(text, std::regex("date = [0-9]+"), "date = 0");
    test::WriteFile(path, text);
  }
}

// What changed between a stop of the migration and the start, once its journal is committed and while the installation
// is not migrated (before that, a start clears the work whatever changed), at a share of the states of the files that
// the stops leave, counted as they first come: at every fourth (every sixteenth in the sanitizers' build, whose file
// operations are several times slower), the game, played on its own, writes a newer save into the installation, so
// that a start once something moved copies it again and moves the older copy out of the place's way; at every second
// of the others, two after one of those, the player writes a save into the profile's saves, which that start moves
// into a backup of its own. A later stop that leaves the same state (a flush or a look came between) meets it as
// it is. Each stop's change is done again, the same, whenever the job is stopped there again.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kPlayedEvery = 16;
#else
constexpr size_t kPlayedEvery = 4;
#endif

struct SinceTheStop {
  bool played = false, written = false;
};
struct ChangesSinceTheStops {
  std::map<int, SinceTheStop> byStop;  // by the migration's stop
  std::map<Tree, size_t> states;       // each state of the files that a stop left, before any change, by its number
};

void ChangeSinceTheStop(const fs::path& folder, int operation, ChangesSinceTheStops& changes) {
  SmallConflict files(folder, false);
  auto [change, first] = changes.byStop.try_emplace(operation);
  if (first) {
    const bool committed =
        test::ReadFile(files.root / "migration.journal").find("committed = true") != std::string::npos;
    if (committed && !IsInstallationMigrated(files.userData, files.LoadStoreAt())) {
      const auto [state, fresh] = changes.states.try_emplace(test::ReadTree(folder), changes.states.size());
      if (fresh)
        change->second = {.played = state->second % kPlayedEvery == 0,
                          .written = state->second % (2 * kPlayedEvery) == 2};
    }
  }
  if (change->second.played) files.Play();
  if (change->second.written) files.WriteASave();
}

TEST_P(MigrationStartStopped, LosesNothingAndLeavesNothingForGood) {
  // A child for each stop of the start after each stop of the migration, and Wine starts a program many times slower
  // than Linux. The start's steps are the same on both systems, and the migration's own stops are swept under Wine.
  if (platform::kWindows) GTEST_SKIP() << "too slow under Wine";
  ChangesSinceTheStops changes;
  test::SweepStoppedStart({
                              .layOut = [](const fs::path& folder) { SmallConflict(folder, false).LayOut(); },
                              .job =
                                  [](const fs::path& folder) {
                                    const SmallConflict files(folder, false);
                                    std::ignore = files.Migrate(files.Store(), GetParam());
                                  },
                              .nextStart =
                                  [&](const fs::path& folder, int operation, bool) {
                                    SmallConflict files(folder, false);
                                    files.played = changes.byStop[operation].played;
                                    files.written = changes.byStop[operation].written;
                                    const auto finishing = FinishStoppedMigration(files.userData, files.LoadStoreAt());
                                    EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;
                                    files.ExpectWholeAfterTheStart(GetParam());
                                  },
                              .onStop =
                                  [&](const fs::path& folder, int operation, bool) {
                                    SetTheClockAside(folder);
                                    ChangeSinceTheStop(folder, operation, changes);
                                  },
                          },
                          [](const fs::path& folder) {
                            const SmallConflict files(folder, false);
                            std::ignore = FinishStoppedMigration(files.userData, files.LoadStoreAt());
                          });
}

INSTANTIATE_TEST_SUITE_P(EitherChoice, MigrationStartStopped, ::testing::Values(Keep::Installation, Keep::Profile),
                         [](const auto& keep) {
                           return std::string(keep.param == Keep::Profile ? "ProfilesKept" : "InstallationsKept");
                         });

}  // namespace
}  // namespace profile_store
