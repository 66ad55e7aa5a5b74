#include "profile_store/installation.h"

#include <fmt/core.h>

#include <cstring>
#include <functional>
#include <regex>
#include <set>

#include "platform/clock.h"
#include "platform/file_fault.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"
#include "profile_store/store_files.h"
#include "profile_store/unlock_state.h"
#include "tests/profile_store/migration_fixture.h"
#include "tests/profile_store/store_fixture.h"
#include "tests/support/failing_operations.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/stopped_job.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::Tree;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::Pair;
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

// Every file of every backup in the store but the earlier one, by its path inside the backup; and the earlier one is
// as it was, byte for byte. None is empty.
std::set<std::pair<std::string, std::string>> BackedUpIn(const fs::path& root) {
  std::set<std::pair<std::string, std::string>> files;
  for (const auto& entry : platform::ListFolder(root / "backups").entries) {
    const Tree backup = test::ReadTree(entry.path);
    if (entry.name == kEarlierBackup) {
      EXPECT_EQ(backup, kEarlierBackupFiles);
      continue;
    }
    EXPECT_FALSE(backup.empty()) << entry.name;
    files.insert(backup.begin(), backup.end());
  }
  return files;
}

// The saves that wait aside under the migration's work name, taken out of the profile's files, by their paths as they
// were in place.
Tree TakeAside(Tree& profile) {
  static const std::regex kAside("B13EBABEBABEBABE/5D4E0711\\.[0-9a-f]{16}\\.old/(.*)");
  Tree aside;
  for (auto file = profile.begin(); file != profile.end();) {
    if (std::smatch match; std::regex_match(file->first, match, kAside)) {
      aside.emplace("B13EBABEBABEBABE/5D4E0711/" + match[1].str(), file->second);
      file = profile.erase(file);
    } else {
      ++file;
    }
  }
  return aside;
}

// What a migration's journal in the store says; a test that finds one after a start finds work left for good.
bool JournalIn(const fs::path& root) { return fs::exists(root / "migration.journal"); }

// A profile's folder: its profile.toml, unlock state and the player's own folders, with the saves and settings given.
Tree ProfileFiles(Tree data, std::string_view unlocks) {
  data.insert({{"profile.toml", ""}, {"achievements/5D4E0711.toml", std::string(unlocks)}});
  return With(data, kPlayersOwnFolders);
}

// An installation with data of its own, and a current profile that has saves for the same game.
struct Conflict : TempStore {
  Conflict() {
    test::WriteTree(userData, kInstallationFiles);
    test::WriteTree(profileFolder, Original());
    test::WriteTree(root / "backups" / kEarlierBackup, kEarlierBackupFiles);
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

// The places that a migration into the Conflict's profile names, and their work names for the token below.
const char kPlaces[] =
    "[[place]]\nin = 'B13EBABEBABEBABE'\nname = '5D4E0711'\naside = true\n"
    "[[place]]\nin = '5D4E0711'\nname = 'profile'\n"
    "[[place]]\nin = 'achievements'\nname = '5D4E0711.toml'\nfile = true\n";
// The same, where the profile held an empty settings folder.
const char kPlacesWithEmptySettings[] =
    "[[place]]\nin = 'B13EBABEBABEBABE'\nname = '5D4E0711'\naside = true\n"
    "[[place]]\nin = '5D4E0711'\nname = 'profile'\naside = true\nempty = true\n"
    "[[place]]\nin = 'achievements'\nname = '5D4E0711.toml'\nfile = true\n";
constexpr char kSavesCopy[] = "B13EBABEBABEBABE/5D4E0711.0123456789abcdef.part";
constexpr char kSavesAside[] = "B13EBABEBABEBABE/5D4E0711.0123456789abcdef.old";

// How far a committed journal says it got: nothing of the profile moved yet, or something may have; an earlier
// build's, which wrote no such step, gives how many places held their copies.
constexpr std::string_view kNothingMoved = "moving = false\n";
constexpr std::string_view kMoving = "moving = true\n";

std::string JournalText(const Conflict& conflict, bool committed, std::string_view places = kPlaces,
                        std::string_view progress = kNothingMoved) {
  return fmt::format(
      "profile = 'A'\ninstallation = {}\nwork = '0123456789abcdef'\nbackup = 'stopped A'\nnote = 'Moved'\n"
      "files = 4\ncommitted = {}\n{}{}",
      TomlQuote(platform::ToUtf8(conflict.userData)), committed, committed ? progress : "", places);
}

// Stopped while it copied: a copy and the backup under way.
void LayOutUncommitted(const Conflict& conflict) {
  test::WriteTree(conflict.profileFolder, {{kSavesCopy + "/band/slot"s, "half a copy"}});
  test::WriteTree(conflict.root / "backups/stopped A.0123456789abcdef.part",
                  {{"B13EBABEBABEBABE/5D4E0711/band", "half"}});
  test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, false));
}

// Stopped just after its journal committed: every copy made and checked beside its place, the backup whole.
void LayOutCommitted(const Conflict& conflict) {
  test::WriteTree(conflict.profileFolder, {{kSavesCopy + "/band/slot"s, "installation's band"},
                                           {kSavesCopy + "/scores"s, "installation's scores"},
                                           {"5D4E0711/profile.0123456789abcdef.part/options", "installation's options"},
                                           {"achievements/5D4E0711.toml.0123456789abcdef.part", kMergedUnlocks}});
  test::WriteTree(conflict.root / "backups/stopped A", kProfileSaves);
  test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, true));
}

// Each names, once the store's and the installation's folders are put before it, a profile, a place or a backup that
// the migration would clear, move or write to. A NUL ends a name where the system reads it.
TEST(MigrationJournal, OneNotOfOursIsDroppedAndNothingItNamesIsTouched) {
  constexpr std::string_view kCommitted = "work = '0123456789abcdef'\ncommitted = true\n";
  constexpr std::string_view kSavesPlace = "[[place]]\nin = 'B13EBABEBABEBABE'\nname = '5D4E0711'\naside = true\n";
  const std::string journals[] = {
      "profile = ",
      fmt::format("profile = '..'\n{}[[place]]\nin = 'A'\nname = 'B13EBABEBABEBABE'\naside = true\n", kCommitted),
      fmt::format("profile = 'A'\n{}[[place]]\nin = '..'\nname = 'A'\naside = true\n", kCommitted),
      fmt::format("profile = 'A'\n{}[[place]]\nin = 'B13EBABEBABEBABE/../..'\nname = 'A'\n", kCommitted),
      fmt::format("profile = 'A'\n{}place = 3\n", kCommitted),
      fmt::format("profile = 'A'\n{}backup = '../profiles'\n", kCommitted),
      // Work names are the migration's own only with its token.
      "profile = 'A'\ncommitted = true\n[[place]]\nin = 'B13EBABEBABEBABE'\nname = '5D4E0711'\naside = true\n",
      // Uncommitted, each names as a copy to clear a folder of the player's: "4D5307E6.part/../5D4E0711.part", and one
      // whose token is in capitals.
      "profile = 'A'\nwork = 'part/../5D4E0711'\n[[place]]\nin = 'B13EBABEBABEBABE'\nname = '4D5307E6'\n",
      "profile = 'A'\nwork = '0123456789ABCDEF'\n[[place]]\nin = 'B13EBABEBABEBABE'\nname = '5D4E0711'\n",
      // An earlier build's, which gave the names of its work beside each place.
      "profile = 'A'\ncommitted = true\n[[place]]\nin = 'B13EBABEBABEBABE'\nname = '5D4E0711'\n"
      "copy = '5D4E0711.part'\naside = '5D4E0711.old2'\n",
      // Names cut short by a NUL, or holding another control character.
      fmt::format("profile = 'A'\n{}[[place]]\nin = \"profile.toml\\u0000x\"\nname = 'x'\nfile = true\n", kCommitted),
      fmt::format("profile = \"A\\u0000x\"\n{}", kCommitted),
      fmt::format("profile = 'A'\n{}[[place]]\nin = \"B13EBABEBABEBABE\\u0000\"\nname = '5D4E0711'\n", kCommitted),
      fmt::format("profile = 'A'\n{}[[place]]\nin = 'B13EBABEBABEBABE'\nname = \"5D4E0711\\u0000.x\"\n", kCommitted),
      fmt::format("profile = 'A'\n{}[[place]]\nin = 'B13EBABEBABEBABE'\nname = \"5D4E0711\\u0001\"\n", kCommitted),
      fmt::format("profile = 'A'\n{}backup = \"\\u0000\"\n", kCommitted),
      // The installation's own folder, then a NUL: the finish would act on the places given.
      fmt::format("profile = 'A'\ninstallation = {{nul}}\n{}{}", kCommitted, kPlaces),
      // An installation named otherwise than by its full path, here each one that leads to the installation's folder.
      fmt::format("profile = 'A'\ninstallation = {{relative}}\n{}", kCommitted),
      fmt::format("profile = 'A'\ninstallation = {{dot}}\n{}", kCommitted),
      fmt::format("profile = 'A'\ninstallation = {{dotdot}}\n{}", kCommitted),
      fmt::format("profile = 'A'\ninstallation = ''\n{}{}", kCommitted, kPlaces),
      // Counts of the places that hold their copies: below none, before the commit (whose clearing would take the
      // copies), and more than there are, with places or none, where every place holds something and the finish would
      // record the migration with no copy in place.
      fmt::format("profile = 'A'\n{}placed = -1\n{}", kCommitted, kSavesPlace),
      fmt::format("profile = 'A'\nwork = '0123456789abcdef'\nplaced = 1\n{}", kPlaces),
      // Something moved before the commit, which no migration of ours does: its clearing would take the copies.
      fmt::format("profile = 'A'\nwork = '0123456789abcdef'\nmoving = true\n{}", kPlaces),
      fmt::format("profile = 'A'\n{}placed = 2\n{}", kCommitted, kSavesPlace),
      fmt::format("profile = 'A'\n{}placed = 1\n", kCommitted),
  };
  for (std::string journal : journals) {
    const Conflict conflict;
    // A stop after the commit left the copies, and the player has a folder named as work under a token in capitals.
    LayOutCommitted(conflict);
    test::WriteFile(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711.0123456789ABCDEF.part/slot", "the player's");
    const auto name = [](const fs::path& path) { return TomlQuote(platform::ToUtf8(path)); };
    for (const auto& [mark, quoted] : {std::pair{"{relative}"s, name(fs::relative(conflict.userData))},
                                       std::pair{"{dot}"s, name(conflict.userData / ".")},
                                       std::pair{"{dotdot}"s, name(conflict.userData / ".." / "userdata")},
                                       std::pair{"{nul}"s, TomlQuote(platform::ToUtf8(conflict.userData) + "\0y"s)}}) {
      if (const size_t at = journal.find(mark); at != std::string::npos) journal.replace(at, mark.size(), quoted);
    }
    if (journal.find("installation = ") == std::string::npos)
      journal = "installation = " + name(conflict.userData) + "\n" + journal;
    test::WriteFile(conflict.root / "migration.journal", journal);
    Tree before = test::ReadTree(conflict.folder.Path());
    before.erase("store/migration.journal");
    EXPECT_FALSE(FinishStoppedMigration(conflict.userData, conflict.store)) << journal;
    EXPECT_EQ(test::ReadTree(conflict.folder.Path()), before) << journal;
  }
}

TEST_F(Migration, LeavesAMigrationUnderWayAlone) {
  // Another launcher, of this installation or another, is in the middle of it.
  LayOutUncommitted(*this);
  {
    const platform::Result<platform::FileLock> held = platform::FileLock::Take(root / "migration.lock");
    ASSERT_TRUE(held);
    const Tree before = test::ReadTree(folder.Path());
    EXPECT_FALSE(FinishStoppedMigration(userData, store));
    EXPECT_EQ(Migrate(Keep::Profile).message, "another launcher is changing the profiles");
    EXPECT_EQ(test::ReadTree(folder.Path()), before);
  }
  // Once it has ended, the next start clears what it names, and the player is asked again.
  EXPECT_FALSE(FinishStoppedMigration(userData, store));
  EXPECT_FALSE(JournalIn(root));
  EXPECT_FALSE(IsInstallationMigrated(userData, store));
  EXPECT_EQ(test::ReadTree(profileFolder), Original());
  EXPECT_THAT(BackedUp(), IsEmpty());
  EXPECT_EQ(Migrate(Keep::Profile).message, "");
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Profile));
}

// The start clears a migration stopped while it copied, and finishes one whose journal committed into its own profile,
// whichever is current; once that profile is gone, it only drops the journal.
TEST(MigrationJournal, ACommittedOneIsFinishedIntoItsProfileWhicheverIsCurrent) {
  const struct {
    std::string_view name;
    bool committed;
    Tree layOut;
    std::string removed;
  } cases[] = {
      {"its profile is current", true, {}, ""},
      {"another profile is current",
       true,
       {{"store/store.toml", "current = 'B'\n"}, {"store/profiles/B/profile.toml", "created = 1\n"}},
       ""},
      {"its profile was deleted", true, {{"store/profiles/B/profile.toml", "created = 1\n"}}, "store/profiles/A"},
      {"stopped while it copied", false, {}, ""},
  };
  for (const auto& row : cases) {
    const Conflict conflict;
    (row.committed ? LayOutCommitted : LayOutUncommitted)(conflict);
    if (!row.removed.empty()) fs::remove_all(conflict.folder / row.removed);
    test::WriteTree(conflict.folder.Path(), row.layOut);

    const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, LoadStore());
    const bool gone = !row.removed.empty();
    EXPECT_EQ(finishing.has_value(), row.committed) << row.name;
    EXPECT_EQ(finishing && finishing->ok, row.committed && !gone) << row.name;
    EXPECT_EQ(IsInstallationMigrated(conflict.userData, LoadStore()), row.committed && !gone) << row.name;
    EXPECT_FALSE(JournalIn(conflict.root)) << row.name;
    if (!gone) {
      EXPECT_EQ(test::ReadTree(conflict.profileFolder),
                row.committed ? Conflict::MigratedProfile(Keep::Installation) : Conflict::Original())
          << row.name;
    }
    if (row.committed && !gone) {
      EXPECT_EQ(test::ReadFile(conflict.userData / "SAVES MOVED.txt"), "\xEF\xBB\xBFMoved") << row.name;
    }
    if (row.committed) {
      EXPECT_EQ(conflict.BackedUp(),
                (std::set<std::pair<std::string, std::string>>(kProfileSaves.begin(), kProfileSaves.end())))
          << row.name;
    } else {
      EXPECT_THAT(conflict.BackedUp(), IsEmpty()) << row.name;
    }
  }
}

// A recorded migration whose replaced saves could not go yet, and whose installation's saves have gone since. Another
// launcher's answer meanwhile, whichever it is, finishes it and finds the installation migrated: the start then has
// nothing left to do.
TEST_F(Migration, AnAnswerFinishesARecordedMigrationWhoseReplacedFolderWaits) {
  ASSERT_EQ(Migrate(Keep::Installation).message, "");
  test::WriteTree(profileFolder, {{kSavesAside + "/band/slot"s, "profile's band"}});
  test::WriteTree(root / "backups/stopped A", kProfileSaves);
  test::WriteFile(root / "migration.journal", JournalText(*this, true, kPlaces, kMoving));
  fs::remove_all(userData / "B13EBABEBABEBABE");

  const MigrationResult answer = Migrate(Keep::Profile);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.message, "");
  EXPECT_FALSE(JournalIn(root));
  EXPECT_FALSE(FinishStoppedMigration(userData, store));
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Installation));
}

// Every file of the tree whose path holds the migration's token left out: its work.
Tree WithoutWork(Tree tree) {
  std::erase_if(tree, [](const auto& file) { return file.first.find("0123456789abcdef") != std::string::npos; });
  return tree;
}

// Whether the profile's saves and settings of the title are the installation's, as they are now.
void ExpectTheInstallationsFolders(const Conflict& conflict, std::string_view row) {
  EXPECT_EQ(test::ReadTree(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711"),
            test::ReadTree(conflict.userData / "B13EBABEBABEBABE/5D4E0711"))
      << row;
  EXPECT_EQ(test::ReadTree(conflict.profileFolder / "5D4E0711/profile"),
            test::ReadTree(conflict.userData / "5D4E0711/profile/User"))
      << row;
}

void SetTheSavesInPlace(const Conflict& conflict) {
  fs::rename(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711", conflict.profileFolder / kSavesAside);
  fs::rename(conflict.profileFolder / kSavesCopy, conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711");
}

// Committed, and stopped before any place took its copy, with something changed meanwhile: a place of the profile, as
// a game of another installation using the profile would change it; the migration's work, deleted by the player as
// folders that look left over; the installation's data, as the game played on its own changes it; or the backups.
// Nothing of the profile has moved, so the start clears the work and the journal, and the player is asked again.
TEST(MigrationJournal, ACommittedOneThatChangedBeforeAnyPlaceMovedIsClearedAndAskedAgain) {
  const auto write = [](std::string path, std::string contents) {
    return
        [=](const Conflict& conflict) { test::WriteFile(conflict.folder.Path() / platform::ToPath(path), contents); };
  };
  const auto remove = [](std::string path) {
    return [=](const Conflict& conflict) { fs::remove_all(conflict.folder.Path() / platform::ToPath(path)); };
  };
  const struct {
    std::string_view name;
    std::function<void(const Conflict& conflict)> change;
    std::string_view places = kPlaces;
  } cases[] = {
      {"the settings that were not there", write("store/profiles/A/5D4E0711/profile/career", "the player's")},
      {"a save written into the empty settings folder", write("store/profiles/A/5D4E0711/profile/career", "new"),
       kPlacesWithEmptySettings},
      {"a save added to those backed up", write("store/profiles/A/B13EBABEBABEBABE/5D4E0711/band/career", "new")},
      {"a save changed since its backup", write("store/profiles/A/B13EBABEBABEBABE/5D4E0711/extra", "profile's extrA")},
      {"a save deleted since its backup", remove("store/profiles/A/B13EBABEBABEBABE/5D4E0711/extra")},
      {"the saves renamed, with the copy beside them",
       [](const Conflict& conflict) {
         fs::rename(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711",
                    conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711 mine");
       }},
      {"the saves' folder renamed, with the copy in it",
       [](const Conflict& conflict) {
         fs::rename(conflict.profileFolder / "B13EBABEBABEBABE", conflict.profileFolder / "B13EBABEBABEBABE.mine");
       }},
      {"a folder added to those backed up",
       [](const Conflict& conflict) {
         fs::create_directories(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711/new band");
       }},
      {"every copy deleted",
       [](const Conflict& conflict) {
         for (const std::string& below : test::ListTree(conflict.profileFolder)) {
           if (below.find("0123456789abcdef") != std::string::npos) fs::remove_all(conflict.profileFolder / below);
         }
       },
       kPlacesWithEmptySettings},
      {"the unlock state's copy deleted", remove("store/profiles/A/achievements/5D4E0711.toml.0123456789abcdef.part")},
      {"a newer save in the installation", write("userdata/B13EBABEBABEBABE/5D4E0711/scores", "newer scores")},
      {"a save deleted from the installation", remove("userdata/B13EBABEBABEBABE/5D4E0711/scores")},
      {"newer settings in the installation", write("userdata/5D4E0711/profile/User/options", "newer options")},
      {"an unlock added in the installation",
       write("userdata/achievements/5D4E0711.toml", "[unlocked]\n4.filetime = 100\n9.filetime = 5\n")},
      {"the backups deleted", remove("store/backups")},
  };
  for (const auto& row : cases) {
    const Conflict conflict;
    LayOutCommitted(conflict);
    test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, true, row.places));
    if (row.places == kPlacesWithEmptySettings) fs::create_directories(conflict.profileFolder / "5D4E0711/profile");
    row.change(conflict);
    // The work at its names beside each place goes; what the player renamed stays as it is.
    Tree expected = test::ReadTree(conflict.folder.Path());
    static const std::regex kWork(
        "store/profiles/A/(B13EBABEBABEBABE|5D4E0711|achievements)/[^/]+\\.0123456789abcdef\\..*");
    std::erase_if(expected, [](const auto& file) { return std::regex_match(file.first, kWork); });
    expected.erase("store/migration.journal");

    EXPECT_FALSE(FinishStoppedMigration(conflict.userData, LoadStore())) << row.name;
    EXPECT_FALSE(JournalIn(conflict.root)) << row.name;
    EXPECT_EQ(test::ReadTree(conflict.folder.Path()), expected) << row.name;
    EXPECT_FALSE(IsInstallationMigrated(conflict.userData, LoadStore())) << row.name;
    // Asked again, the choice takes the installation's data as it is now.
    const MigrationResult answer = conflict.Migrate(Keep::Installation);
    EXPECT_EQ(answer.message, "") << row.name;
    ExpectTheInstallationsFolders(conflict, row.name);
    const UnlockState unlocks = LoadUnlockState(conflict.profileFolder / "achievements/5D4E0711.toml");
    EXPECT_TRUE(unlocks.contains(8) && unlocks.contains(4)) << row.name;
  }
}

// Whether each text of the player's, the profile's data as the migration found it and what was written since, is in
// some file of the store or the installation: nothing of it was lost.
void ExpectNothingLost(const Conflict& conflict, const std::vector<std::string>& contents, std::string_view row) {
  std::set<std::string> held;
  for (const auto& [path, text] : test::ReadTree(conflict.folder.Path())) held.insert(text);
  for (const std::string& text : contents) EXPECT_TRUE(held.contains(text)) << row << ": \"" << text << "\" is lost";
}

// Something of the profile may have moved, and then a place changed or the migration's work went before the next
// start: a save came where the saves were set aside, the saves' folder was renamed with the copy in it, the backups
// went, or, once the saves were in place, they were emptied or the game played on its own wrote a newer save into the
// installation, the other copies or what they replace were deleted, or a save was written where the settings go. The
// start makes each place hold what the installation holds now, moves whatever stands in the way and is in no backup
// into a backup, records the migration, and leaves nothing for the next start.
TEST(MigrationJournal, OnceSomethingMayHaveMovedEachPlaceIsFilledFromTheInstallationWithNothingLost) {
  const auto deleteWork = [](std::vector<std::string> names) {
    return [=](const Conflict& conflict) {
      SetTheSavesInPlace(conflict);
      for (const std::string& name : names) fs::remove_all(conflict.profileFolder / platform::ToPath(name));
    };
  };
  const auto afterTheSaves = [](std::function<void(const Conflict& conflict)> change) {
    return [=](const Conflict& conflict) {
      SetTheSavesInPlace(conflict);
      change(conflict);
    };
  };
  const struct {
    std::string_view name;
    std::function<void(const Conflict& conflict)> change;
    std::vector<std::string> written;  // the player's texts written since
    std::string_view places = kPlaces;
    std::string_view progress = kMoving;
  } cases[] = {
      {"a save where the saves were set aside",
       [](const Conflict& conflict) {
         fs::rename(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711", conflict.profileFolder / kSavesAside);
         test::WriteFile(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711/career", "the player's career");
       },
       {"the player's career"}},
      {"the saves' folder renamed, with the copy in it",
       [](const Conflict& conflict) {
         fs::rename(conflict.profileFolder / "B13EBABEBABEBABE", conflict.profileFolder / "B13EBABEBABEBABE.mine");
       }},
      {"the saves in place, and every other folder of the migration's deleted",
       deleteWork(
           {kSavesAside, "5D4E0711/profile.0123456789abcdef.part", "achievements/5D4E0711.toml.0123456789abcdef.part"}),
       {},
       kPlacesWithEmptySettings},
      {"the saves in place, and the unlock state's copy deleted",
       deleteWork({"achievements/5D4E0711.toml.0123456789abcdef.part"})},
      {"the saves in place, and a save written where the settings go",
       afterTheSaves([](const Conflict& conflict) {
         test::WriteFile(conflict.profileFolder / "5D4E0711/profile/career", "the player's settings");
       }),
       {"the player's settings"}},
      {"the saves in place, and then deleted", afterTheSaves([](const Conflict& conflict) {
         fs::remove_all(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711");
       })},
      {"the saves in place, and then renamed", afterTheSaves([](const Conflict& conflict) {
         fs::rename(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711",
                    conflict.profileFolder / "B13EBABEBABEBABE/my career");
       })},
      {"the saves in place, and a newer save in the installation", afterTheSaves([](const Conflict& conflict) {
         test::WriteFile(conflict.userData / "B13EBABEBABEBABE/5D4E0711/scores", "newer scores");
       })},
      {"the saves in place, and the backups deleted",
       afterTheSaves([](const Conflict& conflict) { fs::remove_all(conflict.root / "backups"); })},
      {"the saves in place, and a save deleted from their backup", afterTheSaves([](const Conflict& conflict) {
         fs::remove(conflict.root / "backups/stopped A/B13EBABEBABEBABE/5D4E0711/extra");
       })},
      {"the saves in place, and a save changed in their backup", afterTheSaves([](const Conflict& conflict) {
         test::WriteFile(conflict.root / "backups/stopped A/B13EBABEBABEBABE/5D4E0711/band/slot", "changed");
       })},
      // An earlier build wrote no step before a place moved, and counted the places that held their copies.
      {"an earlier build's journal, with the saves in place", SetTheSavesInPlace, {}, kPlaces, "placed = 1\n"},
      {"an earlier build's journal, with the saves set aside",
       [](const Conflict& conflict) {
         fs::rename(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711", conflict.profileFolder / kSavesAside);
       },
       {},
       kPlaces,
       "placed = 0\n"},
  };
  for (const auto& row : cases) {
    const Conflict conflict;
    LayOutCommitted(conflict);
    test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, true, row.places, row.progress));
    if (row.places == kPlacesWithEmptySettings) fs::create_directories(conflict.profileFolder / "5D4E0711/profile");
    row.change(conflict);
    std::vector<std::string> players = row.written;
    for (const auto& [path, text] : kProfileSaves) players.push_back(text);

    const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, LoadStore());
    ASSERT_TRUE(finishing) << row.name;
    EXPECT_TRUE(finishing->ok) << row.name << ": " << finishing->message;
    EXPECT_FALSE(JournalIn(conflict.root)) << row.name;
    EXPECT_TRUE(IsInstallationMigrated(conflict.userData, LoadStore())) << row.name;
    ExpectTheInstallationsFolders(conflict, row.name);
    EXPECT_EQ(test::ReadFile(conflict.profileFolder / "achievements/5D4E0711.toml"), kMergedUnlocks) << row.name;
    EXPECT_TRUE(WithoutWork(test::ReadTree(conflict.profileFolder)) == test::ReadTree(conflict.profileFolder) ||
                row.name.find("renamed, with the copy") != std::string_view::npos)
        << row.name << ": work is left";
    ExpectNothingLost(conflict, players, row.name);
    for (const auto& backup : platform::ListFolder(conflict.root / "backups").entries) {
      EXPECT_FALSE(test::ReadTree(backup.path).empty()) << row.name << ": " << backup.name;
    }
    EXPECT_FALSE(FinishStoppedMigration(conflict.userData, LoadStore())) << row.name;
  }
}

// Something of the profile may have moved, and then the installation's side went before the next start: its saves'
// folder renamed by the player, or the whole installation moved away while another installation's launcher starts.
// The start settles the journal all the same, loses nothing, leaves no work of its own in the profile, and leaves the
// saves' place holding either the profile's saves or the installation's.
TEST(MigrationJournal, OnceSomethingMayHaveMovedTheInstallationsSavesGoingLeavesNoJournalAndNoHalfMigration) {
  const auto setAside = [](const Conflict& conflict) {
    fs::rename(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711", conflict.profileFolder / kSavesAside);
  };
  const auto savesRenamed = [](const Conflict& conflict) {
    fs::rename(conflict.userData / "B13EBABEBABEBABE", conflict.userData / "B13EBABEBABEBABE mine");
  };
  const auto installationMoved = [](const Conflict& conflict) {
    fs::rename(conflict.userData, conflict.folder / "userdata moved");
  };
  const struct {
    std::string_view name;
    std::function<void(const Conflict& conflict)> moved;
    std::function<void(const Conflict& conflict)> gone;
  } cases[] = {
      {"nothing moved yet, and the installation's saves renamed", [](const Conflict&) {}, savesRenamed},
      {"the saves in place, and the installation's saves renamed", SetTheSavesInPlace, savesRenamed},
      {"the saves set aside, and the installation's saves renamed", setAside, savesRenamed},
      {"the saves set aside, and the installation moved away", setAside, installationMoved},
  };
  for (const auto& row : cases) {
    const Conflict conflict;
    LayOutCommitted(conflict);
    test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, true, kPlaces, kMoving));
    row.moved(conflict);
    row.gone(conflict);
    std::vector<std::string> players;
    for (const auto& [path, text] : With(kProfileSaves, kInstallationFiles)) players.push_back(text);

    std::ignore = FinishStoppedMigration(conflict.userData, LoadStore());
    EXPECT_FALSE(JournalIn(conflict.root)) << row.name;
    ExpectNothingLost(conflict, players, row.name);
    const Tree profile = test::ReadTree(conflict.profileFolder);
    EXPECT_EQ(WithoutWork(profile), profile) << row.name << ": work is left";
    const Tree saves = test::ReadTree(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711");
    const Tree profiles = {{"band/slot", "profile's band"}, {"extra", "profile's extra"}};
    const Tree installations = {{"band/slot", "installation's band"}, {"scores", "installation's scores"}};
    EXPECT_TRUE(saves == profiles || saves == installations) << row.name << ": the saves' place holds neither side's";
  }
}

// The record can't be written (a folder stands where its temporary file goes) once every place holds its copy: the
// journal stays, the result says that the saves are in the profile, and the next start writes the record.
TEST_F(Migration, ARecordThatCantBeWrittenIsLeftToTheNextStart) {
  fs::create_directories(userData / "profile_migration.toml.tmp/in the way");
  const MigrationResult result = Migrate(Keep::Installation, "Moved");
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.recordPending);
  EXPECT_THAT(result.message, StartsWith("write " + platform::ToUtf8(userData / "profile_migration.toml")));
  EXPECT_TRUE(JournalIn(root));
  EXPECT_FALSE(IsInstallationMigrated(userData, store));

  fs::remove_all(userData / "profile_migration.toml.tmp");
  const std::optional<MigrationResult> finishing = FinishStoppedMigration(userData, store);
  ASSERT_TRUE(finishing);
  EXPECT_TRUE(finishing->ok) << finishing->message;
  EXPECT_TRUE(IsInstallationMigrated(userData, store));
  EXPECT_FALSE(JournalIn(root));
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Installation));
  EXPECT_THAT(BackedUp(), IsSupersetOf(kProfileSaves));
}

// Recorded, with the profile's saves still aside, and the record can no longer be written again (a full disk, say):
// the installation is migrated all the same, so the start settles what is left and says so.
TEST_F(Migration, ARecordedMigrationSettlesWhereTheRecordCantBeWrittenAgain) {
  ASSERT_EQ(Migrate(Keep::Installation).message, "");
  test::WriteTree(profileFolder,
                  {{kSavesAside + "/band/slot"s, "profile's band"}, {kSavesAside + "/extra"s, "profile's extra"}});
  test::WriteTree(root / "backups/stopped A", kProfileSaves);
  test::WriteFile(root / "migration.journal", JournalText(*this, true, kPlaces, kMoving));
  const std::string record = test::ReadFile(userData / "profile_migration.toml");
  fs::create_directories(userData / "profile_migration.toml.tmp/in the way");

  const std::optional<MigrationResult> finishing = FinishStoppedMigration(userData, store);
  ASSERT_TRUE(finishing);
  EXPECT_TRUE(finishing->ok) << finishing->message;
  EXPECT_FALSE(finishing->recordPending);
  EXPECT_FALSE(JournalIn(root));
  EXPECT_EQ(test::ReadFile(userData / "profile_migration.toml"), record);
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Installation));
}

// The record still can't be written when the player, asked again, answers: the answer says, as the start did, that the
// saves are in the profile and the installation not marked, not that they could not be copied.
TEST_F(Migration, ARecordStillPendingIsToldAsPendingWhenThePlayerAnswersAgain) {
  fs::create_directories(userData / "profile_migration.toml.tmp/in the way");
  ASSERT_TRUE(Migrate(Keep::Installation, "Moved").recordPending);
  const MigrationResult again = Migrate(Keep::Profile, "Moved");
  EXPECT_FALSE(again.ok);
  EXPECT_TRUE(again.recordPending) << again.message;
  EXPECT_THAT(again.message, StartsWith("write " + platform::ToUtf8(userData / "profile_migration.toml")));
  EXPECT_TRUE(JournalIn(root));
  Tree profile = test::ReadTree(profileFolder);
  EXPECT_EQ(TakeAside(profile), kProfileSaves);
  EXPECT_EQ(profile, MigratedProfile(Keep::Installation));
}

// A folder's flush that fails, and every one after it, as on a disk that no longer takes writes: before the commit, of
// the backup's folder that holds the name of the saves' folder; once the unlock state, the last place, took its copy,
// of the profile's folder that holds the name of the achievements' folder. The result says what failed, and the journal
// stays with nothing recorded, at the next start too, which flushes each place's names again before it would record.
// Once the disk takes writes again, the next start, and the player's answer where it asks again, end migrated.
TEST(MigrationJournal, AFlushThatFailsIsToldAndTheRecordWaitsForIt) {
  using Entry = test::FailingOperations::Entry;
  using platform::LoggedOperation;
  const struct {
    std::string_view name;
    bool committed;
    std::function<bool(const Conflict&, const Entry&)> from;  // the operation from which on every flush fails
  } cases[] = {
      {"the backup's folder of saves", false,
       [](const Conflict& conflict, const Entry& entry) {
         return entry.operation == LoggedOperation::SyncFolder && entry.path.filename() == "B13EBABEBABEBABE" &&
                entry.path.parent_path().parent_path() == conflict.root / "backups";
       }},
      {"the profile's folder once the unlock state moved", true,
       [](const Conflict& conflict, const Entry& entry) {
         return entry.operation == LoggedOperation::Move &&
                entry.destination.lexically_normal() ==
                    (conflict.profileFolder / "achievements/5D4E0711.toml").lexically_normal();
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const Conflict conflict;
    {
      bool failing = false;
      std::optional<fs::path> first;
      const test::FailingOperations flushes([&](const Entry& entry) {
        failing = failing || row.from(conflict, entry);
        if (!failing || entry.operation != LoggedOperation::SyncFolder) return false;
        if (!first) first = entry.path;
        return true;
      });
      const MigrationResult result = conflict.Migrate(Keep::Installation, "Moved");
      EXPECT_FALSE(result.ok || result.recordPending);
      ASSERT_TRUE(first);
      EXPECT_THAT(result.message, StartsWith("flush " + platform::ToUtf8(*first) + ": "));
      if (!row.committed) {
        EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::Original());
      }

      const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
      ASSERT_TRUE(finishing);
      EXPECT_FALSE(finishing->ok || finishing->recordPending);
      EXPECT_THAT(finishing->message, StartsWith("flush "));
      EXPECT_TRUE(JournalIn(conflict.root));
      EXPECT_FALSE(IsInstallationMigrated(conflict.userData, conflict.store));
    }
    const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
    EXPECT_EQ(finishing.has_value(), row.committed);
    EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;
    EXPECT_FALSE(JournalIn(conflict.root));
    if (!row.committed) {
      EXPECT_EQ(conflict.Migrate(Keep::Installation, "Moved").message, "");
    }
    EXPECT_TRUE(IsInstallationMigrated(conflict.userData, conflict.store));
    EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::MigratedProfile(Keep::Installation));
    EXPECT_THAT(conflict.BackedUp(), IsSupersetOf(kProfileSaves));
  }
}

// The record takes its name, and the flush of the installation's folder that holds it fails, for as long as that part
// of the disk takes no writes: the game plays on the profile then, so the migration says so, each later start names
// the folder, and the journal goes only once a later start has put the record's name on the disk.
TEST(MigrationJournal, ARecordWhoseNameIsNotOnTheDiskKeepsTheJournal) {
  const Conflict conflict;
  {
    const test::FailingFlushes flushes(
        [&](const fs::path& folder) { return folder.lexically_normal() == conflict.userData.lexically_normal(); });
    const MigrationResult result = conflict.Migrate(Keep::Installation, "Moved");
    EXPECT_TRUE(result.ok && result.cleanupPending && !result.recordPending);
    EXPECT_EQ(result.message, "write " + platform::ToUtf8(conflict.userData / "profile_migration.toml"));
    const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
    ASSERT_TRUE(finishing);
    EXPECT_TRUE(finishing->ok && finishing->cleanupPending);
    EXPECT_THAT(finishing->message, StartsWith("flush " + platform::ToUtf8(conflict.userData) + ": "));
    EXPECT_TRUE(JournalIn(conflict.root));
    EXPECT_TRUE(IsInstallationMigrated(conflict.userData, conflict.store));
  }
  const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
  EXPECT_TRUE(finishing && finishing->ok && !finishing->cleanupPending);
  EXPECT_FALSE(JournalIn(conflict.root));
  EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::MigratedProfile(Keep::Installation));
}

// A finish stopped once something moved, where the flushes of one folder fail for as long as the disk takes no writes
// there: of the finish's own backup, which holds the name of the folder that takes what is in the saves' way (a file
// the player put there that no backup holds); of that folder, which takes it before the record, or takes what waits
// aside after the record, its backup having gone; or of the saves' folder, from which what waits aside is removed. Each
// start says which folder failed and keeps the journal, also where an earlier start made or moved what the folder
// holds, and nothing moves into a folder whose name is not on the disk; once the flushes work again, the next start
// settles.
TEST(MigrationJournal, EachStartFlushesWhatItsFinishMovedOrRemovedBeforeTheJournalGoes) {
  const auto inTheSavesWay = [](const Conflict& conflict) {
    LayOutCommitted(conflict);
    test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, true, kPlaces, kMoving));
    test::WriteFile(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711/new by player", "new");
  };
  // Stopped once the journal named the finish's own backup, before the backups' folder was made for it.
  const auto inTheSavesWayWithoutBackups = [](const Conflict& conflict) {
    LayOutCommitted(conflict);
    const std::string progress = std::string(kMoving) + "rescue = '20261230-000000 A'\n";
    test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, true, kPlaces, progress));
    test::WriteFile(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711/new by player", "new");
    fs::rename(conflict.root / "backups", conflict.root / "kept backups");
  };
  const auto recordedWithTheSavesAside = [](const Conflict& conflict) {
    ASSERT_EQ(conflict.Migrate(Keep::Installation).message, "");
    test::WriteTree(conflict.profileFolder,
                    {{kSavesAside + "/band/slot"s, "profile's band"}, {kSavesAside + "/extra"s, "profile's extra"}});
    test::WriteTree(conflict.root / "backups/stopped A", kProfileSaves);
    test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, true, kPlaces, kMoving));
  };
  // A backup folder that this finish made, and not the earlier one or the migration's.
  const auto isTheFinishs = [](const Conflict& conflict, const fs::path& folder) {
    return folder.parent_path() == (conflict.root / "backups").lexically_normal() && folder.filename() != "stopped A" &&
           folder.filename() != kEarlierBackup;
  };
  const auto isTheFinishsOfSaves = [&](const Conflict& conflict, const fs::path& folder) {
    return folder.filename() == "B13EBABEBABEBABE" && isTheFinishs(conflict, folder.parent_path());
  };
  const struct {
    std::string_view name;
    std::function<void(const Conflict&)> layOut;
    std::function<bool(const Conflict&, const fs::path&)> failing;
    bool recorded;
  } cases[] = {
      {"the finish's backup, before the record", inTheSavesWay, isTheFinishs, false},
      {"the finish's backup of saves, before the record", inTheSavesWay, isTheFinishsOfSaves, false},
      {"the store's folder, which takes the backups' folder, before the record", inTheSavesWayWithoutBackups,
       [](const Conflict& conflict, const fs::path& folder) { return folder == conflict.root.lexically_normal(); },
       false},
      {"the finish's backup of saves, after the record",
       [&](const Conflict& conflict) {
         recordedWithTheSavesAside(conflict);
         fs::remove_all(conflict.root / "backups/stopped A");
       },
       isTheFinishsOfSaves, true},
      {"the saves' folder, after the record", recordedWithTheSavesAside,
       [](const Conflict& conflict, const fs::path& folder) {
         return folder == (conflict.profileFolder / "B13EBABEBABEBABE").lexically_normal();
       },
       true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const Conflict conflict;
    row.layOut(conflict);
    {
      std::optional<fs::path> failed;
      const test::FailingFlushes flushes([&](const fs::path& folder) {
        if (!row.failing(conflict, folder.lexically_normal())) return false;
        failed = folder;
        return true;
      });
      for (int start = 1; start <= 2; ++start) {
        const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
        ASSERT_TRUE(finishing) << start;
        EXPECT_TRUE(failed) << start;
        EXPECT_EQ(finishing->ok, row.recorded) << start;
        EXPECT_EQ(finishing->cleanupPending, row.recorded) << start;
        EXPECT_FALSE(finishing->recordPending) << start;
        // A move whose flush failed says which move; a flush, which folder.
        const fs::path folder = failed.value_or(fs::path());
        EXPECT_THAT(finishing->message, AnyOf(StartsWith("flush " + platform::ToUtf8(folder) + ": "),
                                              StartsWith("move " + platform::ToUtf8(folder / ""))))
            << start;
        EXPECT_TRUE(JournalIn(conflict.root)) << start;
        EXPECT_EQ(IsInstallationMigrated(conflict.userData, conflict.store), row.recorded) << start;
        // What is in the saves' way stays there while the name of the folder that is to take it is not on the disk.
        if (folder.lexically_normal().parent_path() == (conflict.root / "backups").lexically_normal()) {
          EXPECT_TRUE(fs::exists(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711/new by player")) << start;
        }
        failed.reset();
      }
    }
    const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
    EXPECT_TRUE(finishing && finishing->ok && !finishing->cleanupPending);
    EXPECT_FALSE(JournalIn(conflict.root));
    EXPECT_TRUE(IsInstallationMigrated(conflict.userData, conflict.store));
    EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::MigratedProfile(Keep::Installation));
    EXPECT_THAT(conflict.BackedUp(), IsSupersetOf(kProfileSaves));
    if (!row.recorded) {
      EXPECT_THAT(conflict.BackedUp(), Contains(Pair("B13EBABEBABEBABE/5D4E0711/new by player", "new")));
    }
  }
}

// A file of the migration's that can't be removed, as one held open on Windows: of what waits aside once the migration
// is recorded, or of a copy that a migration stopped before its commit made. The journal stays, and the migration,
// each start of this installation, the player's answer and another installation's migration meanwhile name the file
// and why. Once it can
// go, the next start settles for good and the other installation migrates.
TEST(MigrationJournal, AFileThatCantBeRemovedKeepsTheJournalAndIsNamedToEveryInstallation) {
  static const std::regex kAside("5D4E0711\\.[0-9a-f]{16}\\.old");
  const struct {
    std::string_view name;
    bool stopped;  // before the commit, else the migration runs
    std::function<bool(const Conflict&, const fs::path&)> held;
  } cases[] = {
      {"what waits aside", false,
       [](const Conflict&, const fs::path& path) {
         return path.filename() == "extra" && std::regex_match(platform::ToUtf8(path.parent_path().filename()), kAside);
       }},
      {"a copy made before a stop", true,
       [](const Conflict& conflict, const fs::path& path) {
         return path.lexically_normal() == (conflict.profileFolder / kSavesCopy / "band/slot").lexically_normal();
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const Conflict conflict;
    if (row.stopped) LayOutUncommitted(conflict);
    const fs::path other = conflict.folder / "another installation";
    test::WriteTree(other, {{"B13EBABEBABEBABE/4D5307E6/slot", "another installation's"}});
    const auto migrateOther = [&] {
      return MigrateInstallation(other, ScanInstallation(other), conflict.store.profiles.at(0), Keep::Installation,
                                 conflict.store, "");
    };
    {
      std::optional<fs::path> held;
      const test::FailingOperations removals([&](const test::FailingOperations::Entry& entry) {
        if (entry.operation != platform::LoggedOperation::Remove || !row.held(conflict, entry.path)) return false;
        held = entry.path;
        return true;
      });
      const auto expectNamed = [&](const std::string& message) {
        ASSERT_TRUE(held);
        EXPECT_EQ(message, "remove " + platform::ToUtf8(*held) + ": " + platform::Status::IoError().Message());
      };
      if (!row.stopped) {
        const MigrationResult result = conflict.Migrate(Keep::Installation, "Moved");
        EXPECT_TRUE(result.ok && result.cleanupPending);
        expectNamed(result.message);
      }
      const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
      ASSERT_TRUE(finishing);
      EXPECT_EQ(finishing->ok, !row.stopped);
      EXPECT_EQ(finishing->cleanupPending, !row.stopped);
      expectNamed(finishing->message);
      EXPECT_TRUE(JournalIn(conflict.root));
      EXPECT_EQ(IsInstallationMigrated(conflict.userData, conflict.store), !row.stopped);

      // The player's answer, given meanwhile to a launcher that asked before, is told the same.
      const MigrationResult answer = conflict.Migrate(Keep::Installation, "Moved");
      EXPECT_EQ(answer.ok, !row.stopped);
      EXPECT_EQ(answer.cleanupPending, !row.stopped);
      expectNamed(answer.message);

      const MigrationResult refused = migrateOther();
      EXPECT_FALSE(refused.ok);
      expectNamed(refused.message);
      EXPECT_FALSE(IsInstallationMigrated(other, conflict.store));
    }
    const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
    EXPECT_TRUE(!finishing || (finishing->ok && !finishing->cleanupPending && finishing->message.empty()));
    EXPECT_FALSE(JournalIn(conflict.root));
    if (row.stopped) {
      EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::Original());
      EXPECT_EQ(conflict.Migrate(Keep::Installation, "Moved").message, "");
    }
    EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::MigratedProfile(Keep::Installation));
    EXPECT_EQ(migrateOther().message, "");
  }
}

// A committed journal that is only cleared, and can't be: a place changed before anything moved, and a file of a copy
// can't be removed; or its profile is gone, and the journal itself can't be removed. Each start, the player's answer
// and another installation's migration are told why nothing moved and what keeps the journal there; once that can go,
// the next start settles.
TEST(MigrationJournal, AJournalThatCantBeClearedSaysWhatHoldsItAfterWhyItIsCleared) {
  const struct {
    std::string_view name;
    std::function<void(const Conflict&)> layOut;
    std::function<fs::path(const Conflict&)> held;
    std::function<std::string(const Conflict&)> why;
  } cases[] = {
      {"a place that changed",
       [](const Conflict& conflict) {
         LayOutCommitted(conflict);
         test::WriteFile(conflict.profileFolder / "B13EBABEBABEBABE/5D4E0711/new by player", "new");
       },
       [](const Conflict& conflict) { return conflict.profileFolder / kSavesCopy / "band/slot"; },
       [](const Conflict& conflict) {
         return platform::ToUtf8(conflict.profileFolder / "B13EBABEBABEBABE" / "5D4E0711") +
                ": this changed while the migration was under way, so nothing was moved";
       }},
      {"a profile that is gone",
       [](const Conflict& conflict) {
         std::string journal = JournalText(conflict, true, kPlaces, kMoving);
         journal.replace(journal.find("profile = 'A'"), 13, "profile = 'B'");
         test::WriteFile(conflict.root / "migration.journal", journal);
       },
       [](const Conflict& conflict) { return conflict.root / "migration.journal"; },
       [](const Conflict& conflict) {
         return platform::ToUtf8(conflict.root / "profiles" / "B") + ": the profile is gone";
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const Conflict conflict;
    row.layOut(conflict);
    const Tree profile = test::ReadTree(conflict.profileFolder);
    const fs::path held = row.held(conflict).lexically_normal();
    const fs::path other = conflict.folder / "another installation";
    test::WriteTree(other, {{"B13EBABEBABEBABE/4D5307E6/slot", "another installation's"}});
    const auto migrateOther = [&] {
      return MigrateInstallation(other, ScanInstallation(other), conflict.store.profiles.at(0), Keep::Installation,
                                 conflict.store, "");
    };
    {
      const test::FailingOperations removals([&](const test::FailingOperations::Entry& entry) {
        return entry.operation == platform::LoggedOperation::Remove && entry.path.lexically_normal() == held;
      });
      const std::string told =
          row.why(conflict) + "; remove " + platform::ToUtf8(held) + ": " + platform::Status::IoError().Message();
      for (int start = 1; start <= 2; ++start) {
        const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
        ASSERT_TRUE(finishing) << start;
        EXPECT_FALSE(finishing->ok) << start;
        EXPECT_EQ(finishing->message, told) << start;
      }
      const MigrationResult answer = conflict.Migrate(Keep::Installation, "Moved");
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.message, told);
      const MigrationResult refused = migrateOther();
      EXPECT_FALSE(refused.ok);
      EXPECT_EQ(refused.message, told);
      EXPECT_TRUE(JournalIn(conflict.root));
    }
    const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, conflict.store);
    EXPECT_TRUE(!finishing || !finishing->ok);
    EXPECT_FALSE(JournalIn(conflict.root));
    EXPECT_EQ(test::ReadTree(conflict.profileFolder), WithoutWork(profile));
    EXPECT_FALSE(IsInstallationMigrated(conflict.userData, conflict.store));
    EXPECT_EQ(migrateOther().message, "");
  }
}

// Recorded, with the profile's saves still aside, and the store's backups deleted before the next start: what waits
// aside is then the profile's only copy of those saves, and moves into a backup of its own.
TEST_F(Migration, WhatWaitsAsideMovesIntoABackupWhenItsBackupIsGone) {
  ASSERT_EQ(Migrate(Keep::Installation).message, "");
  const Tree aside = {{kSavesAside + "/band/slot"s, "profile's band"}, {kSavesAside + "/extra"s, "profile's extra"}};
  test::WriteTree(profileFolder, aside);
  test::WriteFile(root / "migration.journal", JournalText(*this, true, kPlaces, kMoving));
  fs::remove_all(root / "backups");
  const std::optional<MigrationResult> finishing = FinishStoppedMigration(userData, store);
  EXPECT_TRUE(finishing && finishing->ok);
  EXPECT_FALSE(JournalIn(root));
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Installation));
  EXPECT_EQ(BackedUp(), (std::set<std::pair<std::string, std::string>>(kProfileSaves.begin(), kProfileSaves.end())));
}

// Committed, and stopped before its places took their copies: an unlock that a game wrote into the profile meanwhile,
// here one new and one earlier than the merged time, is merged into the copy again, and an empty folder that is still
// empty goes.
TEST(MigrationJournal, TheFinishKeepsAnUnlockWrittenWhileItWasStopped) {
  const Conflict conflict;
  LayOutCommitted(conflict);
  test::WriteFile(conflict.root / "migration.journal", JournalText(conflict, true, kPlacesWithEmptySettings));
  fs::create_directories(conflict.profileFolder / "5D4E0711/profile");
  test::WriteFile(conflict.profileFolder / "achievements/5D4E0711.toml",
                  "[unlocked]\n4.filetime = 0\n5.filetime = 100\n7.filetime = 40\n8.filetime = 1\n9.filetime = 5\n");
  const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, LoadStore());
  ASSERT_TRUE(finishing);
  EXPECT_EQ(finishing->message, "");
  EXPECT_FALSE(JournalIn(conflict.root));
  Tree expected = Conflict::MigratedProfile(Keep::Installation);
  expected["achievements/5D4E0711.toml"] =
      "# Achievement unlock state - managed by ReXGlue runtime\n\n"
      "[unlocked.4]\nfiletime = 100\n\n[unlocked.5]\nfiletime = 100\n\n[unlocked.6]\nfiletime = 0\n\n"
      "[unlocked.7]\nfiletime = 40\n\n[unlocked.8]\nfiletime = 1\n\n[unlocked.9]\nfiletime = 5\n\n";
  EXPECT_EQ(test::ReadTree(conflict.profileFolder), expected);
  EXPECT_FALSE(fs::exists(conflict.profileFolder / "5D4E0711/profile.0123456789abcdef.old"));
}

// Stopped once a copy had taken its place, and the player made folders under names beside it before the next start:
// the start, which finishes each place once, keeps them and clears only what waits aside.
TEST_F(Migration, TheStartLeavesFoldersBesideAFinishedPlaceAsTheyAre) {
  LayOutCommitted(*this);
  test::WriteFile(root / "migration.journal", JournalText(*this, true, kPlaces, kMoving));
  const fs::path saves = profileFolder / "B13EBABEBABEBABE";
  fs::rename(saves / "5D4E0711", profileFolder / kSavesAside);
  fs::rename(profileFolder / kSavesCopy, saves / "5D4E0711");
  const Tree players = {{"B13EBABEBABEBABE/5D4E0711.part2/career", "the player's"},
                        {"B13EBABEBABEBABE/5D4E0711.old2/career", "the player's too"}};
  test::WriteTree(profileFolder, players);
  const std::optional<MigrationResult> finishing = FinishStoppedMigration(userData, store);
  EXPECT_TRUE(finishing && finishing->ok);
  EXPECT_FALSE(JournalIn(root));
  EXPECT_EQ(test::ReadTree(profileFolder), With(MigratedProfile(Keep::Installation), players));
}

TEST_F(Migration, SaysWhatKeepsItFromTakingTheLockUnlessAnotherHasIt) {
  fs::create_directories(root / "migration.lock");  // a lock that no one holds and no one can take
  EXPECT_THAT(Migrate(Keep::Installation).message, StartsWith(platform::ToUtf8(root / "migration.lock") + ": "));
  EXPECT_EQ(test::ReadTree(profileFolder), Original());
}

// The player set the profile's saves aside as "5D4E0711.old" to start a new career: they are not the profile's data,
// and no migration or start takes them for work of its own.
TEST_F(Migration, LeavesAFolderThePlayerSetAsideAsItIs) {
  fs::remove_all(profileFolder / "B13EBABEBABEBABE/5D4E0711");
  EXPECT_FALSE(ProfileHasInstallationData(store.profiles.at(0), data));
  EXPECT_EQ(Migrate(Keep::Profile).message, "");
  EXPECT_FALSE(FinishStoppedMigration(userData, store));
  EXPECT_EQ(test::ReadTree(profileFolder), MigratedProfile(Keep::Installation));
  EXPECT_THAT(BackedUp(), IsEmpty());
}

// The settings' copy makes the title's folder in the profile.
TEST_F(Migration, PutsTheNamesOfEachFolderOfACopyOnTheDiskBeforeTheCopyCounts) {
  fs::remove_all(profileFolder / "5D4E0711");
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
    // A folder that takes its name once it is whole: a copy, or the backup. What moves aside is gone by now.
    if (entry.operation != platform::LoggedOperation::Move || !fs::is_directory(entry.destination)) continue;
    ++copies;
    for (const std::string& below : test::ListTree(entry.destination)) {
      if (fs::is_directory(entry.destination / below)) {
        EXPECT_TRUE(synced.contains((entry.path / platform::ToPath(below)).lexically_normal())) << below;
      }
    }
    EXPECT_TRUE(synced.contains(entry.path.lexically_normal())) << platform::ToUtf8(entry.path);
  }
  EXPECT_EQ(copies, 3);  // the saves, the backup and the settings

  // Up to the commit, the journal's second move into its name: each file written is on the disk, and so is the name of
  // each copy and of each folder made for it, up to the profile's folder. A power cut that keeps the commit keeps them.
  const fs::path journal = (root / "migration.journal").lexically_normal();
  std::set<fs::path> written, flushed, syncedBefore;
  int journalMoves = 0;
  size_t at = 0;
  for (; at < entries.size() && journalMoves < 2; ++at) {
    const platform::FileOperationLog::Entry& entry = entries[at];
    const fs::path path = entry.path.lexically_normal();
    if (entry.operation == platform::LoggedOperation::Write) written.insert(path);
    if (entry.operation == platform::LoggedOperation::Sync) flushed.insert(path);
    if (entry.operation == platform::LoggedOperation::SyncFolder) syncedBefore.insert(path);
    if (entry.operation == platform::LoggedOperation::Move && entry.destination.lexically_normal() == journal) {
      ++journalMoves;
    }
  }
  ASSERT_EQ(journalMoves, 2);
  for (const fs::path& file : written) EXPECT_TRUE(flushed.contains(file)) << platform::ToUtf8(file);
  int placed = 0;
  for (; at < entries.size(); ++at) {
    const fs::path copy = entries[at].path.lexically_normal();
    if (entries[at].operation != platform::LoggedOperation::Move || !platform::ToUtf8(copy).ends_with(".part"))
      continue;
    ++placed;
    for (fs::path folder = copy.parent_path(); folder != profileFolder.parent_path(); folder = folder.parent_path()) {
      EXPECT_TRUE(syncedBefore.contains(folder)) << platform::ToUtf8(copy) << " in " << platform::ToUtf8(folder);
    }
  }
  EXPECT_EQ(placed, 3);  // the saves, the settings and the unlock state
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
      EXPECT_THAT(test::ReadTree(conflict.profileFolder), IsSupersetOf(kPlayersOwnFolders));
      EXPECT_TRUE(LoadUnlockState(conflict.profileFolder / "achievements/5D4E0711.toml").contains(8));
      EXPECT_EQ(IsInstallationMigrated(conflict.userData, conflict.store), result.ok);
      EXPECT_EQ(result.message.empty(), result.ok && !result.cleanupPending);
      EXPECT_TRUE(result.ok || run.Faulted());
      // A record that could not be written is written by the next start, and the result says where the saves are.
      EXPECT_EQ(result.recordPending, result.message.starts_with("write " + platform::ToUtf8(conflict.userData)))
          << result.message;
      if (result.recordPending) {
        EXPECT_TRUE(JournalIn(conflict.root));
        Tree profile = test::ReadTree(conflict.profileFolder);
        EXPECT_EQ(TakeAside(profile), keep == Keep::Installation ? kProfileSaves : Tree());
        EXPECT_EQ(profile, Conflict::MigratedProfile(keep));
      }
      messages.insert(result.message);

      // The next start clears a failure before the journal committed, so that the player is asked again, and finishes
      // one after it with the choice made.
      const std::optional<MigrationResult> finishing = FinishStoppedMigration(conflict.userData, LoadStore());
      EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;
      EXPECT_FALSE(JournalIn(conflict.root));
      if (!IsInstallationMigrated(conflict.userData, conflict.store)) {
        EXPECT_EQ(test::ReadTree(conflict.profileFolder), Conflict::Original());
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

class MigrationStopped : public ::testing::TestWithParam<Keep> {};

// The next start after a stop, and the player's answer when it leaves the installation unmigrated: each keeps the
// profile as it was or makes it as the choice makes it, whole, with the player's folders as they were.
void StartAndAnswer(const SmallConflict& files, Keep keep, bool finished) {
  const ProfileStore store = files.LoadStoreAt();
  FinishStoppedProfileCreations(store);
  const std::optional<MigrationResult> finishing = FinishStoppedMigration(files.userData, store);
  EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;
  EXPECT_THAT(test::ReadTree(files.userData), IsSupersetOf(files.Installation()));
  files.ExpectWholeAfterTheStart(keep);
  const bool migrated = IsInstallationMigrated(files.userData, store);
  EXPECT_TRUE(migrated || !finished);
  if (!migrated) {
    // Stopped before it committed, so the player is asked again.
    EXPECT_EQ(files.Migrate(files.Store(), keep).message, "");
    files.ExpectWholeAfterTheStart(keep);
    EXPECT_TRUE(IsInstallationMigrated(files.userData, store));
  }
  if (keep == Keep::Installation) {
    EXPECT_THAT(BackedUpIn(files.root), IsSupersetOf(SmallConflict::kProfileData));
  }
}

// Which names beside each place a player gives folders of their own between a stop and the next start: those that an
// earlier build gave the copies, those it gave what they replace, or both.
enum class MadeSince { CopyNames, AsideNames, Both };

// A stopped round's folder, again elsewhere. The journal names the new folder's installation.
void LayOutAgain(const fs::path& stopped, const SmallConflict& files) {
  for (const std::string& below : test::ListTree(stopped)) {
    const fs::path from = stopped / platform::ToPath(below), to = files.root.parent_path() / platform::ToPath(below);
    if (fs::is_directory(from)) {
      fs::create_directories(to);
    } else {
      test::WriteFile(to, test::ReadFile(from));
    }
  }
  const SmallConflict original(stopped);
  for (const fs::path& journal : {files.root / "migration.journal", files.root / "migration.journal.tmp"}) {
    std::string text = test::ReadFile(journal);
    const std::string from = TomlQuote(platform::ToUtf8(original.userData));
    if (const size_t at = text.find(from); at != std::string::npos) {
      text.replace(at, from.size(), TomlQuote(platform::ToUtf8(files.userData)));
      test::WriteFile(journal, text);
    }
  }
}

// The same, with the player's folders under every such name that nothing has beside each place of the profile and
// beside the backup that the journal names.
void LayOutAgainWithFoldersMadeSince(const fs::path& stopped, SmallConflict& files, MadeSince names) {
  LayOutAgain(stopped, files);
  std::vector<std::string> copies = {".part", ".part2"}, asides = {".old", ".old2"}, suffixes;
  if (names != MadeSince::AsideNames) suffixes.insert(suffixes.end(), copies.begin(), copies.end());
  if (names != MadeSince::CopyNames) suffixes.insert(suffixes.end(), asides.begin(), asides.end());
  for (const std::string_view place : {"B13EBABEBABEBABE/5D4E0711", "5D4E0711/profile"}) {
    for (const std::string& suffix : suffixes) {
      const std::string name = std::string(place) + suffix;
      if (!fs::exists(files.profileFolder / platform::ToPath(name))) {
        files.madeSince.insert({name + "/career", "the player's, made since the stop"});
      }
    }
  }
  std::smatch backup;
  const std::string journal = test::ReadFile(files.root / "migration.journal");
  if (names != MadeSince::AsideNames && std::regex_search(journal, backup, std::regex("backup = \"([^\"]+)\""))) {
    for (const std::string& suffix : copies) {
      const std::string name = backup[1].str() + suffix;
      if (!fs::exists(files.root / "backups" / platform::ToPath(name))) {
        files.backupsMadeSince.insert({name + "/career", "the player's, made since the stop"});
      }
    }
  }
  test::WriteTree(files.profileFolder, files.madeSince);
  test::WriteTree(files.root / "backups", files.backupsMadeSince);
}

// One ordinary thing that a player may do between a stop and the next start.
enum class SinceTheStop {
  WorkDeleted,      // every file and folder of the profile named with the migration's token
  GamePlayed,       // the game, played on its own while no record exists, wrote a newer save into the installation
  SaveWritten,      // a game using the profile wrote a save into its saves
  BackupsDeleted,   // the store's backups
  SavesRenamed,     // the profile's saves of the title, given a name of the player's
  AllSavesRenamed,  // the profile's folder of every title's saves, likewise
};
constexpr const char* kSinceTheStop[] = {"the migration's work deleted",
                                         "the game played on the installation",
                                         "a save written into the profile",
                                         "the backups deleted",
                                         "the saves renamed",
                                         "the folder of all saves renamed"};
constexpr std::string_view kPlayedSave = "B13EBABEBABEBABE/5D4E0711/slot";
constexpr std::string_view kWrittenSave = "B13EBABEBABEBABE/5D4E0711/written since";

// The folder of the profile that the player renames, and the new name, or nothing.
struct Renaming {
  std::string from, to;
};
std::optional<Renaming> RenamingBy(SinceTheStop what) {
  if (what == SinceTheStop::SavesRenamed)
    return Renaming{"B13EBABEBABEBABE/5D4E0711", "B13EBABEBABEBABE/5D4E0711 mine"};
  if (what == SinceTheStop::AllSavesRenamed) return Renaming{"B13EBABEBABEBABE", "B13EBABEBABEBABE mine"};
  return std::nullopt;
}

// Whether the stop left something for the player to do it to.
bool CanDoSinceTheStop(const SmallConflict& files, SinceTheStop what) {
  const std::optional<Renaming> renaming = RenamingBy(what);
  return !renaming || fs::exists(files.profileFolder / platform::ToPath(renaming->from));
}

// What the folder that the player renamed holds now, by its paths in the profile.
Tree Renamed(const SmallConflict& files, SinceTheStop what) {
  const std::optional<Renaming> renaming = RenamingBy(what);
  if (!renaming) return {};
  Tree renamed;
  for (const auto& [path, contents] : SmallConflict::Below(test::ReadTree(files.profileFolder), renaming->to + "/")) {
    renamed.emplace(renaming->to + "/" + path, contents);
  }
  return renamed;
}

// Whether the profile, as a stop left it, no longer holds all it held: a place holds its copy or nothing, or something
// of it waits aside.
bool SomethingMoved(const SmallConflict& files) {
  const Tree profile = test::ReadTree(files.profileFolder);
  for (const std::string_view place : {"B13EBABEBABEBABE/5D4E0711/", "5D4E0711/profile/"}) {
    if (SmallConflict::Below(profile, place) != SmallConflict::Below(SmallConflict::kProfileData, place)) return true;
  }
  static const std::regex kAside(".*\\.[0-9a-f]{16}\\.old/.*");
  return profile.at("achievements/5D4E0711.toml") != FormatUnlockState({{5, 7}}) ||
         std::ranges::any_of(profile, [](const auto& file) { return std::regex_match(file.first, kAside); });
}

// Whether a file that was the player's is in the profile where it was, in what waits aside there, or in a backup.
bool KeptSomewhere(const SmallConflict& files, const std::string& path, const std::string& contents,
                   bool inBackups = true) {
  const Tree profile = test::ReadTree(files.profileFolder);
  const size_t place = path.find('/', path.find('/') + 1);
  const std::regex aside(std::regex_replace(path.substr(0, place), std::regex("[.]"), "\\.") + "\\.[0-9a-f]{16}\\.old" +
                         path.substr(place));
  for (const auto& [name, held] : profile) {
    if (held == contents && (name == path || std::regex_match(name, aside))) return true;
  }
  return inBackups &&
         std::ranges::any_of(platform::ListFolder(files.root / "backups").entries, [&](const auto& backup) {
           return test::ReadFile(backup.path / platform::ToPath(path)) == contents;
         });
}

// A round of the sweep: what the player did since the stop, and what of the player's the start is to keep.
struct Since {
  SinceTheStop what;
  bool recorded = false;  // by the stop, so that the profile was the player's to change
  // The profile's data, all of it unless the player deleted the backups, which then held what the finish had cleared
  // from what waited aside, or renamed what held it.
  Tree profilesOwn = SmallConflict::kProfileData;
  Tree renamed;  // what the folder that the player renamed held, by its paths in the profile
};

// Does it, and takes out of what the start is to keep what the player took out of the migration's reach: the backups'
// files, or what the player renamed, which is looked at whole.
void DoSinceTheStop(const SmallConflict& files, Since& since) {
  switch (since.what) {
    case SinceTheStop::WorkDeleted: {
      std::smatch work;
      const std::string journal = test::ReadFile(files.root / "migration.journal");
      ASSERT_TRUE(std::regex_search(journal, work, std::regex("work = \"([0-9a-f]+)\"")));
      for (const std::string& below : test::ListTree(files.profileFolder)) {
        if (below.find(work[1].str()) != std::string::npos)
          fs::remove_all(files.profileFolder / platform::ToPath(below));
      }
      break;
    }
    case SinceTheStop::GamePlayed:
      test::WriteFile(files.userData / platform::ToPath(kPlayedSave), "the installation's, played since");
      break;
    case SinceTheStop::SaveWritten:
      test::WriteFile(files.profileFolder / platform::ToPath(kWrittenSave), "the profile's, written since");
      break;
    case SinceTheStop::BackupsDeleted:
      std::erase_if(since.profilesOwn,
                    [&](const auto& file) { return !KeptSomewhere(files, file.first, file.second, false); });
      fs::remove_all(files.root / "backups");
      break;
    case SinceTheStop::SavesRenamed:
    case SinceTheStop::AllSavesRenamed: {
      const Renaming renaming = *RenamingBy(since.what);
      fs::rename(files.profileFolder / platform::ToPath(renaming.from),
                 files.profileFolder / platform::ToPath(renaming.to));
      since.renamed = Renamed(files, since.what);
      std::erase_if(since.profilesOwn, [&](const auto& file) {
        if (!file.first.starts_with(renaming.from + "/")) return false;
        const auto held = since.renamed.find(renaming.to + file.first.substr(renaming.from.size()));
        return held != since.renamed.end() && held->second == file.second;
      });
      break;
    }
  }
}

// After the start, and after the answer where the start asks again: nothing of the player's is lost, and what the
// player renamed holds what it held; no journal is left, since nothing failed; and the migration is recorded only while
// each place holds what the installation holds now, or, where the profile's data stays, what the profile held there.
void ExpectNothingLostSince(const SmallConflict& files, Keep keep, const Since& since, bool answered) {
  const SinceTheStop what = since.what;
  const Tree installation = test::ReadTree(files.userData);
  Tree installed = files.Installation();
  if (what == SinceTheStop::GamePlayed) installed[std::string(kPlayedSave)] = "the installation's, played since";
  EXPECT_THAT(installation, IsSupersetOf(installed));
  const Tree profile = test::ReadTree(files.profileFolder);
  const std::optional<Renaming> renaming = RenamingBy(what);
  files.ExpectPlayersOwn(profile, renaming ? renaming->from + "/" : "");
  EXPECT_EQ(Renamed(files, what), since.renamed) << "what the player renamed changed";
  for (const auto& [path, contents] : since.profilesOwn) {
    EXPECT_TRUE(KeptSomewhere(files, path, contents)) << path << " is lost";
  }
  if (what == SinceTheStop::SaveWritten) {
    EXPECT_TRUE(KeptSomewhere(files, std::string(kWrittenSave), "the profile's, written since"))
        << "the new save is lost";
  }
  EXPECT_FALSE(files.Journaled()) << "the journal stays";
  if (!IsInstallationMigrated(files.userData, files.LoadStoreAt())) return;
  for (const auto& [place, from] : {std::pair{"B13EBABEBABEBABE/5D4E0711/", "B13EBABEBABEBABE/5D4E0711/"},
                                    std::pair{"5D4E0711/profile/", "5D4E0711/profile/User/"}}) {
    Tree held = SmallConflict::Below(profile, place);
    if (what == SinceTheStop::SaveWritten) held.erase(std::string(kWrittenSave).substr(std::strlen(place)));
    Tree expected = SmallConflict::Below(installation, from);
    // A place that the player renamed away holds nothing, unless the installation's fills it: by the finish where the
    // stop came before the record, or by the player's answer.
    if (!(renaming && std::string_view(place).starts_with(renaming->from + "/"))) {
      if (keep == Keep::Profile) expected = SmallConflict::Below(SmallConflict::kProfileData, place);
    } else if (since.recorded || (keep == Keep::Profile && !answered)) {
      expected.clear();
    }
    EXPECT_EQ(held, expected) << place << " is recorded as migrated";
  }
  EXPECT_TRUE(LoadUnlockState(files.profileFolder / "achievements/5D4E0711.toml").contains(4));
}

// A start that settled what a stop left: another start finds nothing to do, and changes no file.
void ExpectSettled(const SmallConflict& files) {
  const Tree before = test::ReadTree(files.root.parent_path());
  const std::optional<StoppedMigration> again = FinishStoppedMigration(files.userData, files.LoadStoreAt());
  EXPECT_FALSE(again) << again->message;
  EXPECT_EQ(test::ReadTree(files.root.parent_path()), before) << "a second start changed the files";
}

// Then another installation, with saves of its own, migrates into the store.
void ExpectAnotherMigrates(const SmallConflict& files) {
  const fs::path other = files.root.parent_path() / "another installation’s user data";
  test::WriteTree(other, {{"B13EBABEBABEBABE/4D5307E6/slot", "another installation's"}});
  const ProfileStore store = files.LoadStoreAt();
  ASSERT_TRUE(store.Find("B"));
  const MigrationResult result =
      MigrateInstallation(other, ScanInstallation(other), *store.Find("B"), Keep::Installation, store, "");
  EXPECT_TRUE(result.ok) << result.message;
}

// The next start after what the player did, and the player's answer where it asks again; each settles it for good.
void StartAndAnswerSince(const SmallConflict& files, Keep keep, const Since& since) {
  const ProfileStore store = files.LoadStoreAt();
  FinishStoppedProfileCreations(store);
  const std::optional<MigrationResult> finishing = FinishStoppedMigration(files.userData, store);
  EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;
  ExpectNothingLostSince(files, keep, since, false);
  ExpectSettled(files);
  if (!files.Journaled() && !IsInstallationMigrated(files.userData, store)) {
    EXPECT_EQ(files.Migrate(files.Store(), keep).message, "");
    ExpectNothingLostSince(files, keep, since, true);
    EXPECT_TRUE(IsInstallationMigrated(files.userData, store));
  }
  ExpectAnotherMigrates(files);
}

// Each flush of a migration failing, of a move written through once the move took place or of a folder, and then the
// next start: a flush that failed is told, but for the note's, the last move of a run, since the note changes nothing;
// once a place has moved, the journal stays until every place holds its copy and the record is written, and the
// result says whether the saves are in the profile. The next start, and the answer where it asks again, end whole.
TEST(MigrationSweep, AFailedFlushOnceAPlaceMovedKeepsTheJournalAndSaysWhatIsTrue) {
  const struct {
    void (*sweep)(const std::function<void(test::FaultyRun&)>&);
    int untold;  // runs of each choice whose flush failed and whose result says nothing
  } kinds[] = {{test::SweepMoveFlushFailures, 1}, {test::SweepFolderFlushFailures, 0}};
  for (const auto& kind : kinds) {
    for (const Keep keep : {Keep::Installation, Keep::Profile}) {
      int untold = 0;
      kind.sweep([&](test::FaultyRun& run) {
        const test::TempFolder folder;
        const SmallConflict files(folder.Path());
        files.LayOut();
        // As the launcher scanned the installation when it asked.
        const InstallationData data = ScanInstallation(files.userData);
        const ProfileStore store = files.Store();
        MigrationResult result;
        run([&] { result = MigrateInstallation(files.userData, data, store.profiles.at(0), keep, store, "Moved"); });
        EXPECT_TRUE(result.ok || run.Faulted());
        EXPECT_EQ(result.message.empty(), result.ok && !result.cleanupPending);
        if (run.Faulted() && result.message.empty()) ++untold;
        if (result.cleanupPending) {
          EXPECT_TRUE(files.Journaled());
        }
        const Tree profile = test::ReadTree(files.profileFolder);
        const bool copied =
            SmallConflict::Below(profile, "B13EBABEBABEBABE/5D4E0711/") ==
                SmallConflict::Below(files.Migrated(keep), "B13EBABEBABEBABE/5D4E0711/") &&
            SmallConflict::Below(profile, "5D4E0711/profile/") ==
                SmallConflict::Below(files.Migrated(keep), "5D4E0711/profile/") &&
            profile.at("achievements/5D4E0711.toml") == files.Migrated(keep).at("achievements/5D4E0711.toml");
        if (result.recordPending) {
          EXPECT_TRUE(copied) << "the saves are said to be in the profile";
          EXPECT_TRUE(files.Journaled());
        }
        // A failure once a place took its copy keeps the journal, so that the next start finishes it.
        if (!result.ok && SomethingMoved(files)) {
          EXPECT_TRUE(files.Journaled()) << result.message;
        }

        const std::optional<MigrationResult> finishing = FinishStoppedMigration(files.userData, files.LoadStoreAt());
        EXPECT_TRUE(!finishing || finishing->ok) << finishing->message;
        // A note that could not be written changes nothing.
        if (IsInstallationMigrated(files.userData, files.LoadStoreAt()) &&
            !fs::exists(files.userData / "SAVES MOVED.txt")) {
          test::WriteFile(files.userData / "SAVES MOVED.txt", "\xEF\xBB\xBFMoved");
        }
        files.ExpectWholeAfterTheStart(keep);
        if (!IsInstallationMigrated(files.userData, files.LoadStoreAt())) {
          EXPECT_EQ(files.Migrate(files.Store(), keep).message, "");
          files.ExpectWholeAfterTheStart(keep);
        }
        EXPECT_TRUE(IsInstallationMigrated(files.userData, files.LoadStoreAt()));
      });
      EXPECT_EQ(untold, kind.untold) << "a flush that failed is not told";
    }
  }
}

// Each stop is looked at before any start runs, so that a copy made straight onto its place's name, or a backup left
// half made, shows even where the start would make it whole again. Then two starts: where the profile's data is
// replaced, one of another launcher after the journal's profile was deleted, which can't finish the migration and
// clears what it names; and the launcher's own, while another profile is current, which finishes it into its profile.
TEST_P(MigrationStopped, LeavesTheProfileAsItWasOrAsTheChoiceMakesItAndNothingForGood) {
  test::SweepStoppedJob({
      .layOut = [](const fs::path& folder) { SmallConflict(folder).LayOut(); },
      .job =
          [](const fs::path& folder) {
            const SmallConflict files(folder);
            std::ignore = files.Migrate(files.Store(), GetParam());
          },
      .nextStart =
          [](const fs::path& folder, int operation, bool finished) {
            const SmallConflict files(folder);
            // Where the profile's data is replaced, so that a backup is under way.
            if (GetParam() == Keep::Installation) {
              const test::TempFolder elsewhere;
              test::WriteTree(elsewhere.Path(), test::ReadTree(folder));
              const SmallConflict deleted(elsewhere.Path());
              fs::remove_all(deleted.profileFolder);
              std::ignore = FinishStoppedMigration(deleted.userData, deleted.LoadStoreAt());
              EXPECT_FALSE(deleted.Journaled());
              EXPECT_FALSE(IsInstallationMigrated(deleted.userData, deleted.LoadStoreAt()));
              EXPECT_EQ(test::ReadTree(deleted.userData / "B13EBABEBABEBABE"),
                        test::ReadTree(files.userData / "B13EBABEBABEBABE"));
              deleted.ExpectBackups(GetParam(), false);
            }

            // Only a journal names work that a start acts on; under Wine, the names of both kinds at once.
            std::vector<MadeSince> kinds = {MadeSince::Both};
            if (!platform::kWindows) kinds = {MadeSince::CopyNames, MadeSince::AsideNames, MadeSince::Both};
            if (!files.Journaled()) kinds.clear();
            for (const MadeSince names : kinds) {
              constexpr const char* kKinds[] = {"the copies'", "the set-aside folders'", "both kinds of"};
              SCOPED_TRACE(::testing::Message() << "the player's folders made since the stop under "
                                                << kKinds[static_cast<int>(names)] << " names");
              const test::TempFolder elsewhere;
              SmallConflict again(elsewhere.Path());
              LayOutAgainWithFoldersMadeSince(folder, again, names);
              StartAndAnswer(again, GetParam(), finished);
            }
            // One thing that the player did between the stop and the next start, where a journal waits for it: each of
            // them at every stop; under Wine, whose file operations are many times slower, one at each stop, in turn.
            const bool recorded = IsInstallationMigrated(files.userData, files.LoadStoreAt());
            for (size_t each = 0; each < std::size(kSinceTheStop); ++each) {
              const auto what = static_cast<SinceTheStop>(each);
              if (!files.Journaled() || (what == SinceTheStop::GamePlayed && recorded) ||
                  (platform::kWindows && each != static_cast<size_t>(operation) % std::size(kSinceTheStop)) ||
                  !CanDoSinceTheStop(files, what)) {
                continue;
              }
              SCOPED_TRACE(::testing::Message() << "since the stop: " << kSinceTheStop[static_cast<int>(what)]);
              const test::TempFolder elsewhere;
              const SmallConflict again(elsewhere.Path());
              LayOutAgain(folder, again);
              Since since{.what = what, .recorded = recorded};
              DoSinceTheStop(again, since);
              StartAndAnswerSince(again, GetParam(), since);
            }
            StartAndAnswer(files, GetParam(), finished);
          },
      .onStop =
          [](const fs::path& folder, int, bool) {
            const SmallConflict files(folder);
            files.ExpectWholeAtTheStop(GetParam());
            // Once the installation counts as migrated, an answer given in a second launcher finds it so.
            if (IsInstallationMigrated(files.userData, files.LoadStoreAt())) {
              const test::TempFolder elsewhere;
              test::WriteTree(elsewhere.Path(), test::ReadTree(folder));
              const SmallConflict second(elsewhere.Path());
              const Keep other = GetParam() == Keep::Profile ? Keep::Installation : Keep::Profile;
              const MigrationResult answer = second.Migrate(second.Store(), other);
              EXPECT_TRUE(answer.ok) << answer.message;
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
  ASSERT_EQ(backups.size(), 4u);
  for (const auto& backup : backups) {
    if (backup.name == kEarlierBackup) continue;  // looked at by BackedUp
    EXPECT_EQ(test::ReadTree(backup.path), taken.contains(backup.path) ? earlier : kProfileSaves);
  }
  std::ignore = BackedUp();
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

// Two launchers of one installation both ask; the player answers "This installation's" in one, which is stopped, and
// then "The profile's" in the other. Stopped once its journal committed, the first choice is finished first and the
// second finds the installation migrated; stopped before, it is cleared and the second choice is made. Either way the
// profile never holds saves of one side and settings of the other.
TEST(MigrationJournal, AChoiceMadeWhileAStoppedMigrationWaitsComesAfterIt) {
  for (const bool committed : {true, false}) {
    const Conflict conflict;
    (committed ? LayOutCommitted : LayOutUncommitted)(conflict);
    const MigrationResult answer = conflict.Migrate(Keep::Profile);
    EXPECT_TRUE(answer.ok) << answer.message;
    EXPECT_FALSE(JournalIn(conflict.root));
    EXPECT_EQ(test::ReadTree(conflict.profileFolder),
              Conflict::MigratedProfile(committed ? Keep::Installation : Keep::Profile));
  }
}

}  // namespace
}  // namespace profile_store
