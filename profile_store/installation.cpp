#include "profile_store/installation.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/utf8.h"
#include "base/whole_file.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "profile_store/store_files.h"
#include "profile_store/toml_file.h"
#include "profile_store/unlock_state.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using platform::FileType;
using platform::FolderEntry;
using platform::ListFolder;
using platform::ToUtf8;

constexpr std::string_view kRecordFile = "profile_migration.toml";
// Beside the record while a migration is under way, so that the next start finishes it as the player chose; after a
// failure that could not clear what it had under way, so that the next start does.
constexpr std::string_view kJournalFile = "profile_migration.journal";
constexpr std::string_view kNoteFile = "SAVES MOVED.txt";
constexpr std::string_view kSettingsFolder = "profile";  // of a title
constexpr std::string_view kBackupsFolder = "backups";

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

fs::path NoteDraft(const fs::path& userData) { return platform::WithSuffix(userData / kNoteFile, ".tmp"); }
fs::path Temporary(const fs::path& path) { return platform::WithSuffix(path, ".tmp"); }

// The entries of a folder, and whether all were read: a missing folder has none.
bool ListWhole(const fs::path& folder, std::vector<FolderEntry>& entries) {
  platform::Listing listing = ListFolder(folder);
  entries = std::move(listing.entries);
  return listing.status || listing.status.NotFound();
}

// Settles what stopped swaps left in the places that a migration fills, of a profile or of a backup. Whether all of it
// could be settled: a folder that can't be listed may hide some.
bool SettleStoppedCopies(const fs::path& folder) {
  std::vector<FolderEntry> saves, titles;
  bool settled = ListWhole(folder / kSavesFolder, saves) && ListWhole(folder, titles);
  const auto settle = [&](const fs::path& place) { settled = SettleSwap(place) && settled; };
  for (const FolderEntry& entry : saves) {
    if (const auto name = SwappedName(entry.name); name && IsTitleIdName(*name)) {
      settle(folder / kSavesFolder / platform::ToPath(*name));
    }
  }
  for (const FolderEntry& entry : titles) {
    if (IsTitleIdName(entry.name) && entry.type == FileType::Folder) settle(entry.path / kSettingsFolder);
  }
  return settled;
}

// Names each ancestor of `folder` holds, from its parent up to `top`, are on the disk: a folder made for a copy is
// found after a power cut. `folder` itself is the one that a written-through move put the copy in. Some systems can't
// flush a folder; the copy stands all the same.
void SyncAncestors(const fs::path& folder, const fs::path& top) {
  for (fs::path ancestor = folder.parent_path(); !ancestor.empty(); ancestor = ancestor.parent_path()) {
    std::ignore = platform::SyncFolder(ancestor);
    if (ancestor == top || ancestor == ancestor.parent_path()) return;
  }
}

// A name that a journal or a record gives, when it can name only a folder in a folder of the store.
std::optional<fs::path> PlainName(std::string_view text) {
  const fs::path name = platform::ToPath(text);
  if (text.empty() || name != name.filename() || name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<fs::path> ProfileFolderNamed(const ProfileStore& store, std::string_view id) {
  const std::optional<fs::path> name = PlainName(id);
  return name ? std::optional(store.root / kProfilesFolder / *name) : std::nullopt;
}

// Whether the store has no profile of that ID, rather than one whose file can't be read just now: a folder without a
// whole profile.toml is none.
bool NoSuchProfile(const ProfileStore& store, std::string_view id) {
  const std::optional<fs::path> folder = ProfileFolderNamed(store, id);
  if (!folder) return true;
  const TomlFile file = ReadTomlFile(*folder / kProfileFile);
  return !file.ok && !file.unreadable;
}

// The backup folder that a journal names; empty for a name that is not a plain folder name.
fs::path JournalBackup(const ProfileStore& store, const TomlFile& journal) {
  const std::optional<fs::path> name = PlainName(journal.String("backup"));
  return name ? store.root / kBackupsFolder / *name : fs::path();
}

// What a stopped or failed migration copied into its backup folder without finishing goes, and the folder if it then
// holds no backup. Another migration may have taken the name since, but a folder that holds a file is never removed.
// Whether all of that went.
bool ClearStoppedBackup(const fs::path& backup) {
  if (!SettleStoppedCopies(backup)) return false;
  return ExamineForFiles(backup).ValueOr(true) || platform::RemoveTree(backup);
}

// Only one job at a time, of any launcher, copies into the store, clears what a stopped copy left there, or deletes a
// profile.
platform::Result<platform::FileLock> TakeMigrationLock(const ProfileStore& store) {
  return platform::FileLock::Take(MigrationLockPath(store));
}

// Each step gives false after it has put its failure into the result.
class Migration {
 public:
  Migration(const PlayerProfile& profile, Keep keep, const ProfileStore& store)
      : profile_(profile),
        keep_(keep),
        storeRoot_(store.root),
        stampedBackup_(
            store.root / kBackupsFolder /
            platform::ToPath(platform::FormatLocalTime(platform::UnixTime(), "%Y%m%d-%H%M%S ") + profile.id)) {}

  // Call it holding the migration lock.
  MigrationResult Run(const fs::path& userData, const InstallationData& data, std::string_view note) {
    const std::vector<FolderCopy> copies = FolderCopies(data);
    if (!ChooseBackupFolder() || !WriteJournal(userData)) return result_;
    result_.ok = std::ranges::all_of(copies, [this](const auto& copy) { return CopyIntoProfile(copy); }) &&
                 std::ranges::all_of(data.achievements, [this](const auto& file) { return MergeUnlocks(file); }) &&
                 WriteRecordAndNote(userData, note);
    if (!result_.ok) Abandon(userData, copies);
    return result_;
  }

 private:
  bool Fail(std::string message) {
    result_.message = std::move(message);
    return false;
  }

  bool Write(const fs::path& path, std::string_view text) {
    return WriteFileAtomically(path, text) || Fail("write " + ToUtf8(path));
  }

  bool Succeeds(const fs::path& path, platform::Status status) { return status || Fail(DescribeFailure(path, status)); }
  bool Moves(const fs::path& folder, platform::Status status) {
    return status || Fail("move " + DescribeFailure(folder, status));
  }

  // Into a folder beside the target, which counts only once the checked copy has taken its name. No earlier copy may
  // be in the way.
  bool CopyChecked(const fs::path& source, const fs::path& target, int32_t& files) {
    const fs::path incoming = IncomingFolder(target);
    return CopyTree(source, incoming, files, result_.message, Flush::Each) &&
           VerifyCopy(source, incoming, result_.message);
  }

  bool SwapIn(const fs::path& target) {
    const platform::Result<bool> cleared = SwapInFolder(target);
    if (!cleared) return Fail("move " + DescribeFailure(target, cleared.GetStatus()));
    SyncAncestors(target.parent_path(), profile_.folder);
    leftAside_ = leftAside_ || !*cleared;
    return true;
  }

  bool CopyIntoProfile(const FolderCopy& copy) {
    const fs::path target = profile_.folder / copy.place;
    // What a stopped or failed copy left; a backup is a new folder.
    if (!Succeeds(target, SettleSwap(target))) return false;
    const auto info = platform::Examine(target, platform::Links::DontFollow);
    if (!info && !info.GetStatus().NotFound()) return Fail(DescribeFailure(target, info.GetStatus()));
    if (info && info->type == FileType::Link) return Fail(ToUtf8(target) + ": it is a link");

    const platform::Result<bool> occupied = ExamineForFiles(target);
    if (!occupied) return Fail(DescribeFailure(target, occupied.GetStatus()));
    if (*occupied && keep_ == Keep::Profile) return true;
    if (*occupied && !BackUp(copy.place)) return false;
    return CopyChecked(copy.source, target, result_.files) && SwapIn(target);
  }

  // A backup takes a name that nothing has: it never replaces a folder.
  bool BackUp(const fs::path& place) {
    int32_t files = 0;
    const fs::path backup = backupFolder_ / place;
    if (!CopyChecked(profile_.folder / place, backup, files) ||
        !Moves(backup, platform::Move(IncomingFolder(backup), backup, {.writeThrough = true}))) {
      return false;
    }
    // Before the profile's folder can go.
    SyncAncestors(backup.parent_path(), storeRoot_);
    return true;
  }

  // A backup that exists is never written into: a retry within the same second would replace the profile's saves in
  // it by the copy that replaced them. The name is chosen before the journal, which names it; the folder is made only
  // when something is replaced.
  bool ChooseBackupFolder() {
    for (int number = 1;; ++number) {
      fs::path candidate =
          number == 1 ? stampedBackup_ : platform::WithSuffix(stampedBackup_, fmt::format(" ({})", number));
      const auto info = platform::Examine(candidate, platform::Links::DontFollow);
      if (info) continue;
      if (!info.GetStatus().NotFound()) return Fail(DescribeFailure(candidate, info.GetStatus()));
      backupFolder_ = std::move(candidate);
      return true;
    }
  }

  bool MergeUnlocks(const fs::path& source) {
    const fs::path target = profile_.folder / kAchievementsFolder / source.filename();
    std::optional<UnlockState> state = ParseUnlockState(target);
    if (!state) return Fail("read " + ToUtf8(target));
    const std::optional<UnlockState> installation = ParseUnlockState(source);
    if (!installation) return Fail("read " + ToUtf8(source));

    MergeUnlockState(*state, *installation);
    if (!Write(target, FormatUnlockState(*state))) return false;
    SyncAncestors(target.parent_path(), profile_.folder);
    ++result_.files;
    return true;
  }

  // The note waits under its temporary name until the record is there, so that a stop between them leaves it for
  // FinishStoppedMigration. A note that can't be written changes nothing.
  bool WriteRecordAndNote(const fs::path& userData, std::string_view note) {
    const fs::path draft = NoteDraft(userData);
    bool noted = false;
    if (!note.empty()) {
      noted = static_cast<bool>(base::WriteDurably(draft, fmt::format("{}{}", base::kByteOrderMark, note)));
      if (!noted) std::ignore = platform::Remove(draft);
    }
    if (!WriteRecord(userData)) {
      if (noted) std::ignore = platform::Remove(draft);
      return false;
    }
    if (noted) std::ignore = platform::Move(draft, userData / kNoteFile, {.replace = true, .writeThrough = true});
    // Last: once the record is there, a journal that a stop left has only to go, after a folder replaced that could
    // not be removed and so waits aside.
    if (!leftAside_) std::ignore = platform::Remove(userData / kJournalFile);
    return true;
  }

  enum class Journaled { UnderWay, Failed };

  bool WriteJournal(const fs::path& userData) {
    return Write(userData / kJournalFile, JournalText(Journaled::UnderWay));
  }

  std::string JournalText(Journaled state) const {
    const bool failed = state == Journaled::Failed;
    return fmt::format(
        "{}"
        "profile = {}\n"
        "keep = {}\n"
        "backup = {}\n"
        "{}",
        failed ? "# A migration of this installation's data into a profile that failed: the launcher's next start\n"
                 "# clears what it left under way.\n"
               : "# A migration of this installation's data into a profile, under way while this file is here:\n"
                 "# the launcher's next start finishes it as it was chosen.\n",
        TomlQuote(profile_.id), static_cast<int32_t>(keep_), TomlQuote(ToUtf8(backupFolder_.filename())),
        failed ? "failed = true\n" : "");
  }

  // A failure that is reported undoes nothing, but what it left under way goes, and with it the journal: the player
  // is asked again, rather than the next start finishing the migration unasked. What can't go yet is left to the next
  // start by a journal that says the migration failed.
  void Abandon(const fs::path& userData, const std::vector<FolderCopy>& copies) {
    bool cleared = ClearStoppedBackup(backupFolder_);
    for (const FolderCopy& copy : copies) cleared = SettleSwap(profile_.folder / copy.place) && cleared;
    const fs::path journal = userData / kJournalFile;
    const platform::Status removed = cleared ? platform::Remove(journal) : platform::Status::IoError();
    if (!removed && !removed.NotFound()) std::ignore = WriteFileAtomically(journal, JournalText(Journaled::Failed));
  }

  bool WriteRecord(const fs::path& userData) {
    const std::string text = fmt::format(
        "# This installation's saves, settings and achievements were copied into a profile of the launchers\n"
        "# (Portdeck's profile_store); the game uses that profile's now. They stay here as they were.\n"
        "profile = {}\n"
        "folder = {}\n"
        "date = {}\n"
        "files = {}\n",
        TomlQuote(profile_.id), TomlQuote(ToUtf8(profile_.folder)), platform::UnixTime(), result_.files);
    return Write(userData / kRecordFile, text);
  }

  const PlayerProfile& profile_;
  Keep keep_;
  fs::path storeRoot_;
  fs::path stampedBackup_;
  fs::path backupFolder_;
  bool leftAside_ = false;
  MigrationResult result_;
};

// What the journal's migration had under way in its profile and its backup goes. Whether it did.
bool ClearWorkUnderWay(const TomlFile& journal, const ProfileStore& store) {
  bool cleared = true;
  if (const fs::path backup = JournalBackup(store, journal); !backup.empty()) cleared = ClearStoppedBackup(backup);
  if (const auto folder = ProfileFolderNamed(store, journal.String("profile"))) {
    cleared = SettleStoppedCopies(*folder) && cleared;
  }
  return cleared;
}

// The journal goes once what it names is cleared.
void DropJournal(const fs::path& path, const TomlFile& journal, const ProfileStore& store) {
  if (ClearWorkUnderWay(journal, store)) std::ignore = platform::Remove(path);
}

MigrationResult MigrateLocked(const fs::path& userData, const InstallationData& data, const PlayerProfile& profile,
                              Keep keep, const ProfileStore& store, std::string_view note) {
  // Deleted since the store was read, the profile would get its folder again from the copy, as no profile.
  if (NoSuchProfile(store, profile.id)) return {.message = ToUtf8(profile.folder) + ": the profile is gone"};
  // A journal that a stopped or failed migration left is replaced by this one's only once what it names is cleared, so
  // that there is one at every moment in between.
  const TomlFile left = ReadTomlFile(userData / kJournalFile);
  if (left.unreadable || (left.ok && !ClearWorkUnderWay(left, store))) {
    return {.message = "clear " + ToUtf8(userData / kJournalFile)};
  }
  return Migration(profile, keep, store).Run(userData, data, note);
}

// The migration that the journal names runs again, with the choice it names, once its profile is the current one, and
// makes the profile the one that choice gives, whatever the stop left: a place already replaced is backed up again,
// under a new name. Until then a journal that keeps the installation's data stays, and the installation is not asked
// about: the other choice could leave the profile with some folders of each side. The journal of a failed or recorded
// migration, or of a profile that is gone, goes once what it had under way is cleared; one of a profile that can't be
// read just now stays. Call it holding the migration lock.
std::optional<MigrationResult> FinishJournaledMigration(
    const fs::path& userData, const ProfileStore& store,
    const std::function<std::string(const PlayerProfile&)>& noteFor) {
  const fs::path path = userData / kJournalFile;
  const TomlFile journal = ReadTomlFile(path);
  if (journal.unreadable) return MigrationResult{.message = "read " + ToUtf8(path)};
  const int64_t keep = journal.Integer("keep", -1);
  const std::string id = journal.String("profile");
  if (!journal.ok || !ProfileFolderNamed(store, id) ||
      (keep != static_cast<int32_t>(Keep::Installation) && keep != static_cast<int32_t>(Keep::Profile))) {
    // None, or one that this program did not write: the player is asked again.
    if (journal.ok || platform::IsPresent(path).ValueOr(false)) std::ignore = platform::Remove(path);
    return std::nullopt;
  }
  // The store was read before the lock was taken: the profile may have gone since.
  const PlayerProfile* profile = store.Find(id);
  const bool gone = NoSuchProfile(store, id);
  if (!profile && !gone) return std::nullopt;
  // What it copied into a deleted profile went with the profile's folder; a recorded migration has left only the
  // folders it replaced that wait aside.
  const bool over = gone || journal.Integer("failed") != 0 || IsInstallationMigrated(userData, store);
  // Keeping the profile's data replaced nothing, so either answer to the question asked again leaves the profile whole.
  const bool waits = !over && profile->id != store.current && keep == static_cast<int32_t>(Keep::Installation);
  if (waits) return std::nullopt;
  if (over || profile->id != store.current) {
    DropJournal(path, journal, store);
    return std::nullopt;
  }
  return MigrateLocked(userData, ScanInstallation(userData), *profile, static_cast<Keep>(keep), store,
                       noteFor(*profile));
}

// A note whose migration is recorded is written anew, since a stop may have cut its draft short; that of a migration
// not recorded, or recorded for a profile deleted since, goes. Its temporary file is the draft, which the write
// replaces and moves into place. Call it holding the migration lock.
void FinishNote(const fs::path& userData, const ProfileStore& store,
                const std::function<std::string(const PlayerProfile&)>& noteFor) {
  const fs::path draft = NoteDraft(userData);
  if (!platform::IsPresent(draft).ValueOr(false)) return;
  const TomlFile record = ReadTomlFile(userData / kRecordFile);
  if (record.unreadable) return;
  const std::string id = record.String("profile");
  const PlayerProfile* profile = record.ok ? store.Find(id) : nullptr;
  if (!profile && record.ok && !NoSuchProfile(store, id)) return;
  if (!profile ||
      !WriteFileAtomically(userData / kNoteFile, fmt::format("{}{}", base::kByteOrderMark, noteFor(*profile)))) {
    std::ignore = platform::Remove(draft);
  }
}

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
  // What can't be examined may hold saves, and then the choice is the player's. A folder that waits aside while a
  // stopped migration's copy never took its name is the profile's still, and comes back before anything is copied.
  return std::ranges::any_of(FolderCopies(data), [&](const FolderCopy& copy) {
    const fs::path place = profile.folder / copy.place;
    return ExamineForFiles(place).ValueOr(true) || ExamineForFiles(AsideFolder(place)).ValueOr(true);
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
  // What another launcher of this installation did since the question was asked: one stopped keeps its own choice, and
  // one that finished leaves nothing to do.
  if (MigrationUnfinished(userData)) {
    return {.message = "a stopped migration of this installation waits to be finished"};
  }
  if (IsInstallationMigrated(userData, store)) return {.ok = true};
  return MigrateLocked(userData, data, profile, keep, store, note);
}

bool MigrationUnfinished(const fs::path& userData) {
  const fs::path path = userData / kJournalFile;
  const TomlFile journal = ReadTomlFile(path);
  if (journal.ok) return journal.Integer("failed") == 0;
  return journal.unreadable || platform::IsPresent(path).ValueOr(true);
}

std::optional<MigrationResult> FinishStoppedMigration(const fs::path& userData, const ProfileStore& store,
                                                      const std::function<std::string(const PlayerProfile&)>& noteFor) {
  if (!store.Writable()) return std::nullopt;
  // A migration under way, of this installation or another, keeps all it has made so far.
  const platform::Result<platform::FileLock> lock = TakeMigrationLock(store);
  if (!lock) return std::nullopt;
  // Those of a journal or a record that a stop cut short: whole, they have their names.
  std::ignore = platform::Remove(Temporary(userData / kJournalFile));
  std::ignore = platform::Remove(Temporary(userData / kRecordFile));
  std::optional<MigrationResult> finished = FinishJournaledMigration(userData, store, noteFor);
  FinishNote(userData, store, noteFor);
  // A stopped migration's installation may never start again: under the lock, whatever copies are under way in the
  // store were stopped.
  for (const PlayerProfile& profile : store.profiles) std::ignore = SettleStoppedCopies(profile.folder);
  for (const FolderEntry& backup : ListFolder(store.root / kBackupsFolder).entries) {
    if (backup.type == FileType::Folder) std::ignore = SettleStoppedCopies(backup.path);
  }
  return finished;
}

}  // namespace profile_store
