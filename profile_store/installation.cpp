#include "profile_store/installation.h"

#include <algorithm>

#include "base/whole_file.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "profile_store/migration_journal.h"
#include "profile_store/migration_recovery.h"
#include "profile_store/store_files.h"
#include "profile_store/toml_file.h"
#include "profile_store/unlock_state.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using platform::FileType;
using platform::FolderEntry;
using platform::ListFolder;
using platform::Status;
using platform::ToUtf8;

// A folder of the installation, and its place relative to the profile's folder.
struct FolderCopy {
  fs::path source;
  fs::path place;
};

std::vector<FolderCopy> FolderCopies(const InstallationData& data) {
  std::vector<FolderCopy> copies;
  for (const fs::path& saves : data.saves) copies.push_back({saves, kSavesFolder / saves.filename()});
  for (const fs::path& user : data.settings) {
    copies.push_back({user, user.parent_path().parent_path().filename() / kSettingsFolder});
  }
  return copies;
}

// Only one job at a time, of any launcher, copies into the store, settles what a stopped one left there, or deletes a
// profile.
platform::Result<platform::FileLock> TakeMigrationLock(const ProfileStore& store) {
  return platform::FileLock::Take(MigrationLockPath(store));
}

// The steps of one migration, the profile's data left as it was until the journal commits. Each step gives
// false after it has put its failure into the message.
class Migration {
 public:
  Migration(const fs::path& userData, const PlayerProfile& profile, Keep keep, const ProfileStore& store,
            std::string_view note)
      : root_(store.root),
        profileFolder_(ProfileFolder(store.root, profile.id)),
        keep_(keep),
        journal_{.profile = profile.id, .installation = userData, .work = NewWorkToken(), .note = std::string(note)} {}

  // Call it holding the migration lock, with no journal in the store.
  MigrationResult Run(const InstallationData& data) {
    const std::vector<FolderCopy> copies = FolderCopies(data);
    const bool prepared =
        std::ranges::all_of(copies, [this](const auto& copy) { return PlanFolder(copy); }) &&
        std::ranges::all_of(data.achievements, [this](const auto& file) { return PlanUnlocks(file); }) &&
        ChooseBackupFolder() && WriteJournal() &&
        std::ranges::all_of(sources_, [this](const auto& source) { return Copy(source); }) && KeepBackup() && Commit();
    if (!prepared) {
      // Nothing is made before the journal names it. What can't be cleared now, the next start clears.
      if (journaled_) std::ignore = ClearMigration(root_, journal_, message_);
      return {.message = message_};
    }
    // Each copy was compared with its source just now.
    return FinishMigration(root_, journal_, Sources::JustCompared).result;
  }

 private:
  // What fills a place: a folder of the installation, or a merged unlock state.
  struct Source {
    size_t place;
    fs::path folder;
    bool backUp = false;
    std::string unlocks;
  };

  bool Fail(std::string message) {
    message_ = std::move(message);
    return false;
  }
  bool Fail(const fs::path& path, Status status) { return Fail(DescribeFailure(path, status)); }

  bool PlanFolder(const FolderCopy& copy) {
    const fs::path target = profileFolder_ / copy.place;
    const auto info = platform::Examine(target, platform::Links::DontFollow);
    if (!info && !info.GetStatus().NotFound()) return Fail(target, info.GetStatus());
    if (info && info->type != FileType::Folder) {
      return Fail(ToUtf8(target) + (info->type == FileType::Link ? ": it is a link" : ": it is not a folder"));
    }
    bool occupied = false;
    if (info) {
      const Status walk = platform::WalkTree(target, [&](const FolderEntry& entry) {
        occupied = entry.type == FileType::File;
        return !occupied;
      });
      if (!walk) return Fail(target, walk);
    }
    if (occupied && keep_ == Keep::Profile) return true;

    // An empty folder is in the way too, and holds nothing to back up.
    Place place{.in = copy.place.parent_path(),
                .name = copy.place.filename(),
                .aside = static_cast<bool>(info),
                .empty = info && !occupied};
    if (!NameIsFree(target.parent_path() / journal_.Copy(place)) ||
        !NameIsFree(target.parent_path() / journal_.Aside(place))) {
      return false;
    }
    sources_.push_back({.place = journal_.places.size(), .folder = copy.source, .backUp = occupied});
    journal_.places.push_back(std::move(place));
    return true;
  }

  bool PlanUnlocks(const fs::path& source) {
    const fs::path target = profileFolder_ / kAchievementsFolder / source.filename();
    std::optional<UnlockState> state = ParseUnlockState(target);
    if (!state) return Fail("read " + ToUtf8(target));
    const std::optional<UnlockState> installation = ParseUnlockState(source);
    if (!installation) return Fail("read " + ToUtf8(source));
    MergeUnlockState(*state, *installation);

    const Place place{.in = kAchievementsFolder, .name = source.filename(), .file = true};
    if (!NameIsFree(target.parent_path() / journal_.Copy(place))) return false;
    sources_.push_back({.place = journal_.places.size(), .unlocks = FormatUnlockState(*state)});
    journal_.places.push_back(place);
    return true;
  }

  // The backup is made only when something is replaced.
  bool ChooseBackupFolder() {
    if (std::ranges::none_of(sources_, &Source::backUp)) return true;
    const platform::Result<fs::path> backup = NewBackupName(root_, journal_.profile);
    if (!backup) return Fail(root_ / kBackupsFolder, backup.GetStatus());
    journal_.backup = backup->filename();
    return NameIsFree(root_ / kBackupsFolder / journal_.BackupCopy());
  }

  // A work name is this migration's alone: should anything have it already, the migration makes nothing.
  bool NameIsFree(const fs::path& path) {
    const platform::Result<bool> present = platform::IsPresent(path);
    if (!present) return Fail(path, present.GetStatus());
    return !*present || Fail(ToUtf8(path) + ": it is there already");
  }

  bool WriteJournal() {
    if (!WriteFileAtomically(root_ / kJournalFile, JournalText(journal_))) {
      return Fail("write " + ToUtf8(root_ / kJournalFile));
    }
    journaled_ = true;
    return true;
  }

  // Into a folder that counts only once the checked copy has taken its name.
  bool CopyChecked(const fs::path& source, const fs::path& copy, int32_t& files) {
    return CopyTree(source, copy, files, message_, Flush::Each) && VerifyCopy(source, copy, message_);
  }

  bool Copy(const Source& source) {
    const Place& place = journal_.places[source.place];
    const fs::path in = profileFolder_ / place.in;
    const fs::path copy = in / journal_.Copy(place);
    if (place.file) {
      Status written = platform::CreateFolders(in);
      if (written) written = base::WriteDurably(copy, source.unlocks);
      if (!written) return Fail("write " + ToUtf8(in / place.name));
      ++journal_.files;
    } else {
      int32_t backedUp = 0;
      const fs::path backup = root_ / kBackupsFolder / journal_.BackupCopy() / place.in / place.name;
      if (source.backUp && !(CopyChecked(in / place.name, backup, backedUp) &&
                             SyncAncestors(backup, root_ / kBackupsFolder / journal_.BackupCopy(), message_))) {
        return false;
      }
      if (!CopyChecked(source.folder, copy, journal_.files)) return false;
    }
    // The copy's name, and that of a folder made for it in the profile, are on the disk before the commit.
    return SyncAncestors(copy, profileFolder_, message_);
  }

  // The backup is whole under its own name before anything of the profile can go.
  bool KeepBackup() {
    if (journal_.backup.empty()) return true;
    const fs::path backups = root_ / kBackupsFolder;
    const Status moved =
        platform::Move(backups / journal_.BackupCopy(), backups / journal_.backup, {.writeThrough = true});
    if (!moved) return Fail("move " + DescribeFailure(backups / journal_.backup, moved));
    return SyncAncestors(backups / journal_.backup, root_, message_);
  }

  bool Commit() {
    journal_.committed = true;
    if (WriteJournal()) return true;
    journal_.committed = false;
    return false;
  }

  fs::path root_;
  fs::path profileFolder_;
  Keep keep_;
  Journal journal_;
  std::vector<Source> sources_;
  bool journaled_ = false;
  std::string message_;
};

}  // namespace

InstallationData ScanInstallation(const fs::path& userData) {
  InstallationData data;
  if (userData.empty()) return data;
  for (const FolderEntry& entry : ListFolder(userData / kSavesFolder).entries) {
    if (IsTitleIdName(entry.name) && FolderHasFiles(entry.path)) data.saves.push_back(entry.path);
  }
  for (const FolderEntry& entry : ListFolder(userData).entries) {
    const fs::path user = entry.path / kSettingsFolder / "User";
    if (IsTitleIdName(entry.name) && FolderHasFiles(user)) data.settings.push_back(user);
  }
  for (const FolderEntry& entry : ListFolder(userData / kAchievementsFolder).entries) {
    if (entry.path.extension() == ".toml" && IsTitleIdName(ToUtf8(entry.path.stem())) && platform::IsFile(entry.path)) {
      data.achievements.push_back(entry.path);
    }
  }
  return data;
}

bool IsInstallationMigrated(const fs::path& userData, const ProfileStore& store) {
  const TomlFile record = ReadTomlFile(userData / kRecordFile);
  return record.ok && store.Find(record.String("profile"));
}

ProfileLocation CurrentProfileFolder(const fs::path& userData) {
  const ProfileStore store = LoadStore();
  const PlayerProfile* profile = store.FindCurrent();
  if (!profile || !(IsInstallationMigrated(userData, store) || ScanInstallation(userData).Empty())) return {};
  return {profile->folder, profile->name, true};
}

bool ProfileHasInstallationData(const PlayerProfile& profile, const InstallationData& data) {
  // What can't be examined may hold saves, and then the choice is the player's.
  return std::ranges::any_of(FolderCopies(data), [&](const FolderCopy& copy) {
    return ExamineForFiles(profile.folder / copy.place).ValueOr(true);
  });
}

MigrationResult MigrateInstallation(const fs::path& userData, const InstallationData& data,
                                    const PlayerProfile& profile, Keep keep, const ProfileStore& store,
                                    std::string_view note) {
  if (store.readOnly) return {.message = "the profiles were saved by a newer launcher"};
  const platform::Result<platform::FileLock> lock = TakeMigrationLock(store);
  if (!lock) {
    if (platform::FileLock::Refused(lock.GetStatus())) return {.message = "another launcher is changing the profiles"};
    return {.message = DescribeFailure(MigrationLockPath(store), lock.GetStatus())};
  }
  // Another launcher of this installation may have migrated it since the question was asked, or been stopped doing so:
  // what it left is settled first, so that what finishing it gave is told, a clean-up still to come among it.
  const std::optional<Recovery> left = Recover(store.root);
  if (left && !left->settled && left->finished &&
      left->installation.lexically_normal() == userData.lexically_normal()) {
    return *left->finished;
  }
  if (IsInstallationMigrated(userData, store)) return {.ok = true};
  if (left && !left->settled) return {.message = left->message};
  // Deleted since the store was read, the profile would get its folder again from the copy, as no profile.
  const fs::path folder = ProfileFolder(store.root, profile.id);
  if (!PlainName(profile.id) || NoSuchProfile(folder)) return {.message = ToUtf8(folder) + ": the profile is gone"};
  return Migration(userData, profile, keep, store, note).Run(data);
}

std::optional<StoppedMigration> FinishStoppedMigration(const fs::path& userData, const ProfileStore& store) {
  if (!store.Writable()) return std::nullopt;
  // A migration under way, of this installation or another, keeps all it has made so far.
  const platform::Result<platform::FileLock> lock = TakeMigrationLock(store);
  if (!lock) return std::nullopt;
  const std::optional<Recovery> recovery = Recover(store.root);
  if (!recovery || recovery->installation.lexically_normal() != userData.lexically_normal()) return std::nullopt;
  if (!recovery->finished && recovery->settled) return std::nullopt;
  return StoppedMigration{recovery->finished.value_or(MigrationResult{.message = recovery->message}),
                          recovery->profile};
}

}  // namespace profile_store
