#include "profile_store/installation.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/utf8.h"
#include "base/whole_file.h"
#include "platform/clock.h"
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
// Beside the record while a migration is under way, so that the next start finishes it as the player chose.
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

// Finishes what stopped swaps left in the places that a migration fills in a backup.
void FinishStoppedCopies(const fs::path& folder) {
  for (const FolderEntry& entry : ListFolder(folder / kSavesFolder).entries) {
    if (const auto name = SwappedName(entry.name); name && IsTitleIdName(*name)) {
      std::ignore = FinishStoppedSwap(folder / kSavesFolder / platform::ToPath(*name));
    }
  }
  for (const FolderEntry& entry : ListFolder(folder).entries) {
    if (IsTitleIdName(entry.name) && entry.type == FileType::Folder) {
      std::ignore = FinishStoppedSwap(entry.path / kSettingsFolder);
    }
  }
}

// Each step gives false after it has put its failure into the result.
class Migration {
 public:
  Migration(const PlayerProfile& profile, Keep keep, const ProfileStore& store)
      : profile_(profile),
        keep_(keep),
        stampedBackup_(
            store.root / kBackupsFolder /
            platform::ToPath(platform::FormatLocalTime(platform::UnixTime(), "%Y%m%d-%H%M%S ") + profile.id)) {}

  MigrationResult Run(const fs::path& userData, const InstallationData& data, std::string_view note) {
    result_.ok = ChooseBackupFolder() && WriteJournal(userData) &&
                 std::ranges::all_of(FolderCopies(data), [this](const auto& copy) { return CopyIntoProfile(copy); }) &&
                 std::ranges::all_of(data.achievements, [this](const auto& file) { return MergeUnlocks(file); }) &&
                 WriteRecordAndNote(userData, note);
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

  // Into a folder that counts only once the checked copy has taken its name. No earlier copy may be in the way.
  bool CopyWhole(const fs::path& source, const fs::path& target, int32_t& files) {
    const fs::path incoming = IncomingFolder(target);
    return CopyTree(source, incoming, files, result_.message, Flush::Each) &&
           VerifyCopy(source, incoming, result_.message) && SwapIn(target);
  }

  bool SwapIn(const fs::path& target) {
    const platform::Result<bool> cleared = SwapInFolder(target);
    if (!cleared) return Fail("move " + DescribeFailure(target, cleared.GetStatus()));
    leftAside_ = leftAside_ || !*cleared;
    return true;
  }

  bool CopyIntoProfile(const FolderCopy& copy) {
    const fs::path target = profile_.folder / copy.place;
    // What a stopped or failed copy left; a backup is a new folder.
    if (!Moves(target, FinishStoppedSwap(target))) return false;
    const auto info = platform::Examine(target, platform::Links::DontFollow);
    if (!info && !info.GetStatus().NotFound()) return Fail(DescribeFailure(target, info.GetStatus()));
    if (info && info->type == FileType::Link) return Fail(ToUtf8(target) + ": it is a link");

    const platform::Result<bool> occupied = ExamineForFiles(target);
    if (!occupied) return Fail(DescribeFailure(target, occupied.GetStatus()));
    if (*occupied && keep_ == Keep::Profile) return true;
    if (*occupied && !BackUp(copy.place)) return false;
    return CopyWhole(copy.source, target, result_.files);
  }

  bool BackUp(const fs::path& place) {
    int32_t files = 0;
    return CopyWhole(profile_.folder / place, backupFolder_ / place, files);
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

  bool WriteJournal(const fs::path& userData) {
    const std::string text = fmt::format(
        "# A migration of this installation's data into a profile, under way while this file is here:\n"
        "# the launcher's next start finishes it as it was chosen.\n"
        "profile = {}\n"
        "keep = {}\n"
        "backup = {}\n",
        TomlQuote(profile_.id), static_cast<int32_t>(keep_), TomlQuote(ToUtf8(backupFolder_.filename())));
    return Write(userData / kJournalFile, text);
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
  fs::path stampedBackup_;
  fs::path backupFolder_;
  bool leftAside_ = false;
  MigrationResult result_;
};

// The backup folder that a journal names; empty for a name that is not a plain folder name.
fs::path JournalBackup(const ProfileStore& store, const TomlFile& journal) {
  const fs::path name = platform::ToPath(journal.String("backup"));
  const bool plain = !name.empty() && name == name.filename() && name != "." && name != "..";
  return plain ? store.root / kBackupsFolder / name : fs::path();
}

// What a stopped migration copied into its backup folder without finishing goes, and the folder if it then holds no
// backup. No other job writes there: its name was free when the journal named it.
void ClearStoppedBackup(const fs::path& backup) {
  FinishStoppedCopies(backup);
  if (!ExamineForFiles(backup).ValueOr(true)) std::ignore = platform::RemoveTree(backup);
}

// The migration that the journal names runs again, with the choice it names, and makes the profile the one that choice
// gives, whatever the stop left: a place already replaced is backed up again, under a new name.
std::optional<MigrationResult> FinishJournaledMigration(
    const fs::path& userData, const ProfileStore& store,
    const std::function<std::string(const PlayerProfile&)>& noteFor) {
  const fs::path path = userData / kJournalFile;
  const TomlFile journal = ReadTomlFile(path);
  if (journal.unreadable) return MigrationResult{.message = "read " + ToUtf8(path)};
  const int64_t keep = journal.Integer("keep", -1);
  if (!journal.ok ||
      (keep != static_cast<int32_t>(Keep::Installation) && keep != static_cast<int32_t>(Keep::Profile))) {
    // None, or one that this program did not write: the player is asked again.
    if (MigrationUnfinished(userData)) std::ignore = platform::Remove(path);
    return std::nullopt;
  }
  if (const fs::path backup = JournalBackup(store, journal); !backup.empty()) ClearStoppedBackup(backup);
  const PlayerProfile* profile = store.Find(journal.String("profile"));
  if (!profile) {
    // What it copied went with the profile's folder.
    std::ignore = platform::Remove(path);
    return std::nullopt;
  }
  if (IsInstallationMigrated(userData, store)) {
    // Done but for the folders it replaced that wait aside.
    const bool cleared = std::ranges::all_of(FolderCopies(ScanInstallation(userData)), [&](const FolderCopy& copy) {
      return static_cast<bool>(FinishStoppedSwap(profile->folder / copy.place));
    });
    if (cleared) std::ignore = platform::Remove(path);
    return std::nullopt;
  }
  return MigrateInstallation(userData, ScanInstallation(userData), *profile, static_cast<Keep>(keep), store,
                             noteFor(*profile));
}

// A note whose migration is recorded is written anew, since a stop may have cut its draft short; that of a migration
// not recorded goes. Its temporary file is the draft, which the write replaces and moves into place.
void FinishNote(const fs::path& userData, const ProfileStore& store,
                const std::function<std::string(const PlayerProfile&)>& noteFor) {
  const fs::path draft = NoteDraft(userData);
  if (!platform::Exists(draft)) return;
  const TomlFile record = ReadTomlFile(userData / kRecordFile);
  const PlayerProfile* profile = record.ok ? store.Find(record.String("profile")) : nullptr;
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
  // What can't be examined may hold saves, and then the choice is the player's.
  return std::ranges::any_of(FolderCopies(data), [&](const FolderCopy& copy) {
    return ExamineForFiles(profile.folder / copy.place).ValueOr(true);
  });
}

MigrationResult MigrateInstallation(const fs::path& userData, const InstallationData& data,
                                    const PlayerProfile& profile, Keep keep, const ProfileStore& store,
                                    std::string_view note) {
  if (store.readOnly) return {.message = "the profiles were saved by a newer launcher"};
  return Migration(profile, keep, store).Run(userData, data, note);
}

bool MigrationUnfinished(const fs::path& userData) {
  return platform::IsPresent(userData / kJournalFile).ValueOr(true);
}

std::optional<MigrationResult> FinishStoppedMigration(const fs::path& userData, const ProfileStore& store,
                                                      const std::function<std::string(const PlayerProfile&)>& noteFor) {
  if (!store.Writable()) return std::nullopt;
  // Those of a journal or a record that a stop cut short: whole, they have their names.
  std::ignore = platform::Remove(Temporary(userData / kJournalFile));
  std::ignore = platform::Remove(Temporary(userData / kRecordFile));
  std::optional<MigrationResult> finished = FinishJournaledMigration(userData, store, noteFor);
  FinishNote(userData, store, noteFor);
  return finished;
}

}  // namespace profile_store
