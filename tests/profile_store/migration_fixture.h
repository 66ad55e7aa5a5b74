#pragma once

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "profile_store/installation.h"
#include "profile_store/unlock_state.h"
#include "tests/profile_store/store_fixture.h"

namespace profile_store {

// A migration's two sides in a folder of a stopped-job sweep: the installation and profile A both hold saves and
// settings, and unlock state unless it is left out, so that the copy replaces two folders and merges a file. Profile A
// also holds folders of the player's own named as work under way, and so does the installation; the store holds an
// earlier backup, and another profile is current. A round may add folders of the player's made after the stop, in the
// profile and in the backups, and the game, played on its own, or the player may change a save after the stop. The
// checks tell whether each stop and each start kept all of it.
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

  // What the game, played on its own while the installation is not migrated, or the player after a stop writes.
  inline static const std::string kPlayedSave = "B13EBABEBABEBABE/5D4E0711/slot";
  inline static const std::string kPlayed = "installation's, played since";
  inline static const std::string kWrittenSave = "B13EBABEBABEBABE/5D4E0711/written since";
  inline static const std::string kWritten = "the player's, written since";

  test::Tree Installation() const {
    test::Tree files = With(
        {{"B13EBABEBABEBABE/5D4E0711/slot", "installation's"}, {"5D4E0711/profile/User/options", "installation's"}},
        kInstallationsOwnFolders);
    if (played) files[kPlayedSave] = kPlayed;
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
    return ProfileWith(keep == Keep::Profile ? kProfileData : Copied(), {{4, 100}, {5, 7}});
  }
  // The installation's data where the profile's goes, as the installation holds it now.
  test::Tree Copied() const {
    test::Tree data = kInstallationData;
    if (played) data[kPlayedSave] = kPlayed;
    return data;
  }

  // After a stop while the installation is not migrated: the game, played on its own, writes a newer save into the
  // installation, or the player writes a save into the profile's saves.
  void Play() {
    played = true;
    std::filesystem::remove(userData / kPlayedSave);
    test::WriteFile(userData / kPlayedSave, kPlayed);
  }
  void WriteASave() {
    written = true;
    test::WriteFile(profileFolder / kWrittenSave, kWritten);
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
  // left in the store, and the player's folders as they were. A save that the player wrote into the profile's saves
  // stays there, unless the installation's replaced them: then it is in a backup.
  void ExpectWholeAfterTheStart(Keep keep) const {
    EXPECT_FALSE(Journaled());
    const bool migrated = IsInstallationMigrated(userData, LoadStoreAt());
    const bool replaced = migrated && keep == Keep::Installation;
    test::Tree expected = migrated ? Migrated(keep) : Profile();
    if (written && !replaced) expected.insert({kWrittenSave, kWritten});
    EXPECT_EQ(test::ReadTree(profileFolder), expected);
    for (const auto& [path, contents] : Installation()) {
      EXPECT_EQ(test::ReadFile(userData / path), contents) << "the installation's " << path << " changed";
    }
    std::vector<test::Tree> backups;
    for (const auto& entry : platform::ListFolder(root / "backups").entries) {
      backups.push_back(test::ReadTree(entry.path));
    }
    if (replaced) {
      EXPECT_TRUE(std::ranges::find(backups, Backup()) != backups.end()) << "the profile's data is in no backup";
    }
    if (written && replaced) {
      EXPECT_TRUE(std::ranges::any_of(backups, [](const test::Tree& backup) {
        return std::ranges::any_of(
            backup, [](const auto& file) { return file.first.ends_with("/written since") && file.second == kWritten; });
      })) << "the player's save is lost";
    }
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

  // The earlier backup as it was; any other under a backup's name whole: the migration's, or, once the installation or
  // the profile changed after a stop, one of the finish's own; one under another name only while a journal names its
  // work under way.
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
        if (played || written) {
          if (backup != Backup()) ExpectWholeFolders(entry.name, backup);
        } else {
          EXPECT_EQ(backup, Backup()) << entry.name << " is not whole";
        }
      } else {
        EXPECT_TRUE(underWay) << entry.name << " is left for good";
      }
    }
  }

  test::Tree Backup() const { return kProfileData; }

  // A backup of the finish's own, into which it moved what stood in a place's way: each folder in it, under the place's
  // path, or that path and " (2)", " (3)", …, holds one whole version of what the place held.
  void ExpectWholeFolders(const std::string& name, const test::Tree& backup) const {
    static const std::regex kMoved("([^/]+/[^/ ]+)( \\([0-9]+\\))?/(.+)");
    EXPECT_FALSE(backup.empty()) << name << " is left for good";
    std::map<std::string, std::pair<std::string, test::Tree>> folders;  // by its name: the place, and what it holds
    for (const auto& [path, contents] : backup) {
      std::smatch moved;
      if (!std::regex_match(path, moved, kMoved)) {
        ADD_FAILURE() << name << "/" << path << " is not in a place's folder";
        continue;
      }
      auto& folder = folders[moved[1].str() + moved[2].str()];
      folder.first = moved[1].str() + "/";
      folder.second.emplace(moved[3].str(), contents);
    }
    for (const auto& [folder, held] : folders) {
      const std::vector<test::Tree> versions = WholeVersions(held.first);
      EXPECT_TRUE(std::ranges::find(versions, held.second) != versions.end())
          << name << "/" << folder << " is not whole";
    }
  }

  // What a place of the profile may have held whole: the profile's data, the installation's before and after it was
  // played, and each of these, or nothing, with the player's save.
  std::vector<test::Tree> WholeVersions(std::string_view place) const {
    std::vector<test::Tree> versions = {Below(kProfileData, place), Below(kInstallationData, place)};
    if (played) versions.push_back(Below(Copied(), place));
    if (written && kWrittenSave.starts_with(place)) {
      versions.emplace_back();
      for (size_t each = 0, count = versions.size(); each < count; ++each) {
        versions.push_back(versions[each]);
        versions.back().emplace(kWrittenSave.substr(place.size()), kWritten);
      }
    }
    std::erase(versions, test::Tree());
    return versions;
  }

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
  // What changed after the stop: the installation's save (Play), the profile's saves (WriteASave).
  bool played = false, written = false;
};

}  // namespace profile_store
