#pragma once

#include <regex>

#include "platform/file_system.h"
#include "profile_store/installation.h"
#include "profile_store/unlock_state.h"
#include "tests/profile_store/store_fixture.h"

namespace profile_store {

// A migration's two sides in a folder of a stopped-job sweep: the installation and profile A both hold saves and
// settings, and unlock state unless it is left out, so that the copy replaces two folders and merges a file. Profile A
// also holds folders of the player's own named as work under way, and so does the installation; the store holds an
// earlier backup, and another profile is current. A round may add folders of the player's made after the stop, in the
// profile and in the backups. The checks tell whether each stop and each start kept all of it.
struct SmallConflict {
  explicit SmallConflict(const std::filesystem::path& folder, bool withUnlocks = true)
      : root(folder / "store"),
        userData(folder / "userdata"),
        profileFolder(root / "profiles" / "A"),
        unlocks(withUnlocks) {}

  // Its data where the installation's goes: what a backup keeps.
  inline static const test::Tree kProfileData = {{"B13EBABEBABEBABE/5D4E0711/slot", "profile's"},
                                                 {"B13EBABEBABEBABE/5D4E0711/extra", "profile's"},
                                                 {"5D4E0711/profile/options", "profile's"}};
  inline static const test::Tree kInstallationData = {{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"},
                                                      {"5D4E0711/profile/options", "installation's"}};
  // In the installation, beside what it copies from there.
  inline static const test::Tree kInstallationsOwnFolders = {
      {"B13EBABEBABEBABE/5D4E0711.part/slot", "the installation's, put by"},
      {"B13EBABEBABEBABE/5D4E0711.old2/slot", "the installation's, put by again"},
      {"5D4E0711/profile.part2/User/options", "the installation's options, put by"},
      {"5D4E0711/profile/User.old/options", "the installation's old options"},
  };

  test::Tree Installation() const {
    test::Tree files = With(
        {{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"}, {"5D4E0711/profile/User/options", "installation's"}},
        kInstallationsOwnFolders);
    if (unlocks) files.insert({"achievements/5D4E0711.toml", "[unlocked]\n4.filetime = 100\n"});
    return files;
  }

  test::Tree ProfileWith(test::Tree data, const UnlockState& state) const {
    data.insert({"profile.toml", ""});
    if (unlocks) data.insert({"achievements/5D4E0711.toml", FormatUnlockState(state)});
    return With(With(data, kPlayersOwnFolders), madeSince);
  }
  test::Tree Profile() const { return ProfileWith(kProfileData, {{5, 7}}); }
  test::Tree Migrated(Keep keep) const {
    return ProfileWith(keep == Keep::Profile ? kProfileData : kInstallationData, {{4, 100}, {5, 7}});
  }

  void LayOut() const {
    test::WriteTree(userData, Installation());
    test::WriteTree(profileFolder, Profile());
    test::WriteTree(root, {{"store.toml", "current = 'B'\n"}, {"profiles/B/profile.toml", "created = 1\n"}});
    test::WriteTree(root / "backups" / kEarlierBackup, kEarlierBackupFiles);
  }

  // As the launcher of the installation read it when it asked, with A current.
  ProfileStore Store() const {
    return {.root = root, .current = "A", .profiles = {{.id = "A", .folder = profileFolder}}};
  }

  MigrationResult Migrate(const ProfileStore& store, Keep keep) const {
    return MigrateInstallation(userData, ScanInstallation(userData), store.profiles.at(0), keep, store, "Moved");
  }

  bool Journaled() const { return std::filesystem::exists(root / "migration.journal"); }

  // What a stop left, before any start: each place of the profile holds its old data or its new, whole, or nothing
  // while a journal is there to finish it; a migration counts only once all hold the new; every backup under a name of
  // a backup is whole, and one under way is there only beside a journal; the player's folders are as they were.
  void ExpectWholeAtTheStop(Keep keep) const {
    const test::Tree profile = test::ReadTree(profileFolder);
    const bool migrated = IsInstallationMigrated(userData, LoadStoreAt());
    for (const std::string_view place : {"B13EBABEBABEBABE/5D4E0711/", "5D4E0711/profile/"}) {
      const test::Tree held = Below(profile, place);
      const test::Tree old = Below(kProfileData, place), copied = Below(kInstallationData, place);
      EXPECT_TRUE(held == old || held == copied || (held.empty() && Journaled())) << place << " is partly copied";
      if (migrated) {
        EXPECT_EQ(held, keep == Keep::Profile ? old : copied) << place;
      }
    }
    if (unlocks) {
      const std::string& state = profile.at("achievements/5D4E0711.toml");
      EXPECT_TRUE(state == FormatUnlockState({{5, 7}}) || state == FormatUnlockState({{4, 100}, {5, 7}}));
    }
    ExpectPlayersOwn(profile);
    ExpectBackups(keep, Journaled());
  }

  // After a start: the profile is as it was or as the choice makes it, whole, with nothing of the migration's work
  // left in the store, and the player's folders as they were.
  void ExpectWholeAfterTheStart(Keep keep) const {
    EXPECT_FALSE(Journaled());
    const bool migrated = IsInstallationMigrated(userData, LoadStoreAt());
    EXPECT_EQ(test::ReadTree(profileFolder), migrated ? Migrated(keep) : Profile());
    EXPECT_EQ(test::ReadTree(root / "profiles/B"), (test::Tree{{"profile.toml", "created = 1\n"}}));
    for (const auto& entry : platform::ListFolder(root).entries) {
      EXPECT_TRUE(entry.name == "profiles" || entry.name == "backups" || entry.name == "store.toml" ||
                  entry.name == "migration.lock")
          << entry.name;
    }
    ExpectBackups(keep, false);
    if (migrated) {
      EXPECT_EQ(test::ReadFile(userData / "SAVES MOVED.txt"), "\xEF\xBB\xBFMoved");
    }
  }

  // Those below `renamed`, a folder that the player renamed, are looked at there.
  void ExpectPlayersOwn(const test::Tree& profile, std::string_view renamed = {}) const {
    std::set<std::string> folders;
    for (const auto& [path, contents] : With(kPlayersOwnFolders, madeSince)) {
      if (renamed.empty() || !path.starts_with(renamed)) folders.insert(path.substr(0, path.rfind('/') + 1));
    }
    for (const std::string& folder : folders) {
      EXPECT_EQ(Below(profile, folder), Below(With(kPlayersOwnFolders, madeSince), folder)) << folder;
    }
  }

  // The earlier backup as it was; any other under a backup's name whole; one under another name only while a journal
  // names its work under way.
  void ExpectBackups(Keep keep, bool underWay) const {
    static const std::regex kBackupName("[0-9]{8}-[0-9]{6} A( \\([0-9]+\\))?");
    for (const auto& entry : platform::ListFolder(root / "backups").entries) {
      const test::Tree backup = test::ReadTree(entry.path);
      if (entry.name == kEarlierBackup) {
        EXPECT_EQ(backup, kEarlierBackupFiles);
      } else if (const test::Tree players = Below(backupsMadeSince, entry.name + "/"); !players.empty()) {
        EXPECT_EQ(backup, players) << entry.name;
      } else if (std::regex_match(entry.name, kBackupName)) {
        EXPECT_EQ(keep, Keep::Installation) << entry.name;
        EXPECT_EQ(backup, Backup()) << entry.name << " is not whole";
      } else {
        EXPECT_TRUE(underWay) << entry.name << " is left for good";
      }
    }
  }

  test::Tree Backup() const { return kProfileData; }

  ProfileStore LoadStoreAt() const {
    const test::ScopedEnvironment rootVariable("QUORVANT_VESSIKS_DIR", platform::ToUtf8(root));
    return LoadStore();
  }

  // The files below a folder of the tree, by their paths inside it.
  static test::Tree Below(const test::Tree& tree, std::string_view folder) {
    test::Tree below;
    for (const auto& [path, contents] : tree) {
      if (path.starts_with(folder)) below.emplace(path.substr(folder.size()), contents);
    }
    return below;
  }

  std::filesystem::path root, userData, profileFolder;
  bool unlocks;
  // Folders of the player's made after a stop: in the profile, and in the store's backups.
  test::Tree madeSince, backupsMadeSince;
};

}  // namespace profile_store
