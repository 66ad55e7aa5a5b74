#include "profile_store/installation.h"

#include <fmt/core.h>

#include <algorithm>
#include <functional>
#include <random>

#include "base/safe_names.h"
#include "base/text.h"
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
using platform::Status;
using platform::ToUtf8;

constexpr std::string_view kRecordFile = "profile_migration.toml";
constexpr std::string_view kNoteFile = "SAVES MOVED.txt";
constexpr std::string_view kSettingsFolder = "profile";  // of a title
constexpr std::string_view kBackupsFolder = "backups";
// In the store's root while a migration is under way, of whichever installation: a stopped migration's installation
// may never start again, and the store's side is settled by the next launcher of the store that starts.
constexpr std::string_view kJournalFile = "migration.journal";
constexpr std::string_view kCopySuffix = ".part";
constexpr std::string_view kAsideSuffix = ".old";
constexpr std::string_view kMergeSuffix = ".merge";
constexpr size_t kWorkTokenLength = 16;  // hexadecimal digits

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

// A folder or a file of the profile that the migration fills, one level below the profile's folder.
struct Place {
  fs::path in;         // the folder of the profile that holds it
  fs::path name;       // its own name there
  bool aside = false;  // it held a folder, which waits aside from the moment the copy is to take its name until it goes
  bool empty = false;  // that folder held no file, so it has no backup; otherwise its files are in the backup
  bool file = false;   // a file, which its copy replaces in one move
};

// What a migration does, named before any of it is made. Until it is committed, each of its work names holds only work
// under way, and clearing them leaves the profile as it was; from then on each step of finishing it is safe to repeat.
// Every work name carries the migration's own random token, so that nothing but this migration has made what is there.
struct Journal {
  std::string profile;
  fs::path installation;  // its user data
  std::string work;       // the token of its work names
  fs::path backup;        // in the store's backups, the folder that keeps what is replaced; empty when nothing is
  std::string note;
  int32_t files = 0;
  bool committed = false;
  std::vector<Place> places;

  fs::path WorkName(const fs::path& name, std::string_view suffix) const {
    return platform::WithSuffix(name, fmt::format(".{}{}", work, suffix));
  }
  fs::path Copy(const Place& place) const { return WorkName(place.name, kCopySuffix); }    // what the place will hold
  fs::path Aside(const Place& place) const { return WorkName(place.name, kAsideSuffix); }  // what it held
  // A file's copy, merged again with what the place holds.
  fs::path Merge(const Place& place) const { return WorkName(place.name, kMergeSuffix); }
  fs::path BackupCopy() const { return WorkName(backup, kCopySuffix); }  // the backup, until it is whole
};

std::string NewWorkToken() {
  std::random_device device;
  const uint64_t high = device();
  std::mt19937_64 random((high << 32 | device()) ^ static_cast<uint64_t>(platform::UnixTime()));
  return fmt::format("{:0{}x}", random(), kWorkTokenLength);
}

bool IsWorkToken(std::string_view text) {
  return text.size() == kWorkTokenLength &&
         std::ranges::all_of(text, [](char c) { return base::IsDigit(c) || (c >= 'a' && c <= 'f'); });
}

// A name that a journal or a record gives, when it can name only an entry of a folder that both systems take as it
// stands: no separator, no NUL or other control character, nothing that Windows reads otherwise.
std::optional<fs::path> PlainName(std::string_view text) {
  if (!base::WindowsAcceptsName(text)) return std::nullopt;
  return platform::ToPath(text);
}

// Whether the text names a folder by its full path, as the migration was given it: nothing relative to wherever the
// program runs, no "." or "..", no NUL or other control character.
bool IsPlainFolder(std::string_view text) {
  if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < ' '; })) return false;
  const fs::path path = platform::ToPath(text);
  return path.is_absolute() &&
         std::ranges::none_of(path, [](const fs::path& part) { return part == "." || part == ".."; });
}

fs::path ProfileFolder(const fs::path& root, std::string_view id) {
  return root / kProfilesFolder / platform::ToPath(id);
}

// Whether the store has no profile of that ID, rather than one whose file can't be read just now: a folder without a
// whole profile.toml is none.
bool NoSuchProfile(const fs::path& folder) {
  const TomlFile file = ReadTomlFile(folder / kProfileFile);
  return !file.ok && !file.unreadable;
}

std::string JournalText(const Journal& journal) {
  std::string text = fmt::format(
      "# A migration of an installation's data into a profile, under way while this file is here: the next start\n"
      "# of a launcher of these profiles clears what it names, or, once it is committed, finishes it.\n"
      "profile = {}\n"
      "installation = {}\n"
      "work = {}\n"
      "backup = {}\n"
      "note = {}\n"
      "files = {}\n"
      "committed = {}\n",
      TomlQuote(journal.profile), TomlQuote(ToUtf8(journal.installation)), TomlQuote(journal.work),
      TomlQuote(ToUtf8(journal.backup)), TomlQuote(journal.note), journal.files, journal.committed);
  for (const Place& place : journal.places) {
    text +=
        fmt::format("\n[[place]]\nin = {}\nname = {}\naside = {}\nempty = {}\nfile = {}\n", TomlQuote(ToUtf8(place.in)),
                    TomlQuote(ToUtf8(place.name)), place.aside, place.empty, place.file);
  }
  return text;
}

// Nothing for a journal that this program did not write, an earlier build's among them, or that names anything but
// entries of the profile's folders and of the backups.
std::optional<Journal> ParseJournal(const TomlFile& file) {
  Journal journal{.profile = file.String("profile"),
                  .installation = platform::ToPath(file.String("installation")),
                  .work = file.String("work"),
                  .note = file.String("note"),
                  .files = static_cast<int32_t>(file.Integer("files")),
                  .committed = file.Integer("committed") != 0};
  if (!PlainName(journal.profile) || !IsWorkToken(journal.work) || !IsPlainFolder(file.String("installation"))) {
    return std::nullopt;
  }
  if (const std::string backup = file.String("backup"); !backup.empty()) {
    const auto name = PlainName(backup);
    if (!name) return std::nullopt;
    journal.backup = *name;
  }
  if (!file.table.contains("place")) return journal;
  const toml::array* places = file.table["place"].as_array();
  if (!places) return std::nullopt;
  for (const toml::node& node : *places) {
    const toml::table* table = node.as_table();
    if (!table) return std::nullopt;
    const auto in = PlainName((*table)["in"].value_or(std::string_view()));
    const auto name = PlainName((*table)["name"].value_or(std::string_view()));
    if (!in || !name) return std::nullopt;
    journal.places.push_back({*in, *name, (*table)["aside"].value_or(false), (*table)["empty"].value_or(false),
                              (*table)["file"].value_or(false)});
  }
  return journal;
}

// Names each ancestor of `folder` holds, from its parent up to `top`, are on the disk: a folder made for a copy is
// found after a power cut. Some systems can't flush a folder; the copy stands all the same.
void SyncAncestors(const fs::path& folder, const fs::path& top) {
  for (fs::path ancestor = folder.parent_path(); !ancestor.empty(); ancestor = ancestor.parent_path()) {
    std::ignore = platform::SyncFolder(ancestor);
    if (ancestor == top || ancestor == ancestor.parent_path()) return;
  }
}

// The first of the names that `candidate` gives for 1, 2, 3, … that nothing has, a link included.
platform::Result<fs::path> FreeName(const std::function<fs::path(int number)>& candidate) {
  for (int number = 1;; ++number) {
    fs::path name = candidate(number);
    const platform::Result<bool> present = platform::IsPresent(name);
    if (!present) return present.GetStatus();
    if (!*present) return name;
  }
}

// Only one job at a time, of any launcher, copies into the store, settles what a stopped one left there, or deletes a
// profile.
platform::Result<platform::FileLock> TakeMigrationLock(const ProfileStore& store) {
  return platform::FileLock::Take(MigrationLockPath(store));
}

// The one recovery, and the end of every migration: what the journal in the store names is cleared, or, once it is
// committed, finished into its profile, whichever profile is current. Each step is safe to repeat, and nothing but what
// the journal names is touched. Call it holding the migration lock.
class Settlement {
 public:
  Settlement(const fs::path& root, Journal journal)
      : root_(root), journal_(std::move(journal)), profileFolder_(ProfileFolder(root, journal_.profile)) {}

  // Whether the journal went: what it names is cleared or finished.
  bool Clear() {
    bool cleared = true;
    for (const Place& place : journal_.places) {
      const fs::path in = profileFolder_ / place.in;
      cleared = Done(platform::RemoveTree(in / journal_.Copy(place))) && cleared;
      std::ignore = platform::SyncFolder(in);
    }
    if (!journal_.backup.empty()) {
      cleared = Done(platform::RemoveTree(root_ / kBackupsFolder / journal_.BackupCopy())) && cleared;
      std::ignore = platform::SyncFolder(root_ / kBackupsFolder);
    }
    return cleared && RemoveJournal();
  }

  // Each copy takes its place and the migration is recorded; then what the copies replaced goes, and the journal
  // last. The result is the migration's: a place that can't take its copy, or a folder replaced that can't go yet,
  // keeps the journal.
  MigrationResult Finish() {
    MigrationResult result{.files = journal_.files};
    if (NoSuchProfile(profileFolder_)) {
      // What it copied went with the profile's folder; its backup is whole.
      result.message = ToUtf8(profileFolder_) + ": the profile is gone";
      std::ignore = RemoveJournal();
      return result;
    }
    if (!std::ranges::all_of(journal_.places,
                             [&](const Place& place) { return CanTakeItsCopy(place, result.message); })) {
      return result;
    }
    for (const Place& place : journal_.places) {
      if (!PutInPlace(place, result.message)) return result;
    }
    result.ok = Record(result.message);
    bool cleared = true;
    for (const Place& place : journal_.places) cleared = RemoveAside(place) && cleared;
    if (cleared) std::ignore = RemoveJournal();
    return result;
  }

 private:
  bool Done(Status status) { return static_cast<bool>(status); }

  bool RemoveJournal() {
    const Status removed = platform::Remove(root_ / kJournalFile);
    return removed || removed.NotFound();
  }

  static bool Fail(std::string& message, const fs::path& path, Status status) {
    return Fail(message, "move " + DescribeFailure(path, status));
  }
  static bool Fail(std::string& message, std::string text) {
    message = std::move(text);
    return false;
  }

  // Whether the place can take its copy. Only this migration makes its work names, so a copy no longer there has
  // taken its place, which then holds it, and the place is finished. A place that holds a folder where the journal
  // found none, or again once its folder was set aside, came to hold it while the migration was under way, and so did
  // a file or a folder in a folder that was empty or that differs from its backup; and a place whose copy went with it
  // (its folder renamed, say) may hold the copy anywhere. What that holds can't be told, or would be lost, so no place
  // is finished, and every folder stays as it is, with the journal.
  bool CanTakeItsCopy(const Place& place, std::string& message) const {
    const fs::path in = profileFolder_ / place.in;
    const fs::path target = in / place.name, copy = in / journal_.Copy(place), aside = in / journal_.Aside(place);
    if (place.file) return true;
    const platform::Result<bool> copied = platform::IsPresent(copy);
    if (!copied) return Fail(message, copy, copied.GetStatus());
    const platform::Result<bool> occupied = platform::IsPresent(target);
    if (!occupied) return Fail(message, target, occupied.GetStatus());
    if (!*copied) {
      return *occupied || Fail(message, ToUtf8(target) +
                                            ": this went while the migration was under way, and the "
                                            "rest stays as it is");
    }
    if (!*occupied) return true;
    const platform::Result<bool> waiting = place.aside ? platform::IsPresent(aside) : platform::Result<bool>(true);
    if (!waiting) return Fail(message, aside, waiting.GetStatus());
    if (!*waiting) {
      if (HoldsWhatItHeld(place, target)) return true;
      message = ToUtf8(target) +
                ": this changed while the migration was under way, and stays as it is, with the copy beside it";
      return false;
    }
    message =
        ToUtf8(target) + ": this came while the migration was under way, and stays as it is, with the copy beside it";
    return false;
  }

  // Whether a folder about to be set aside still holds what the migration found there: no file, or the same files as
  // its backup, byte for byte, and no other file or folder (the backup has every folder, but no link, which the copy
  // never takes). What can't be read counts as changed.
  bool HoldsWhatItHeld(const Place& place, const fs::path& target) const {
    const auto info = platform::Examine(target, platform::Links::DontFollow);
    if (!info || info->type != FileType::Folder) return false;
    if (place.empty) return !ExamineForFiles(target).ValueOr(true);
    const fs::path backup = root_ / kBackupsFolder / journal_.backup / place.in / place.name;
    std::string differs;
    if (journal_.backup.empty() || !VerifyCopy(backup, target, differs)) return false;
    bool same = true;
    const Status walk = platform::WalkTree(target, [&](const FolderEntry& entry) {
      same = (entry.type != FileType::File && entry.type != FileType::Folder) ||
             platform::IsPresent(backup / entry.path.lexically_relative(target)).ValueOr(false);
      return same;
    });
    return walk && same;
  }

  // An unlock written into the profile's file since the copy was merged is merged into it again, under a name of the
  // migration's own, before the copy takes the file's place. Merging keeps the earliest time known, so it is safe to
  // repeat, and a copy that already holds it all is left as it is.
  bool MergeAgain(const Place& place, std::string& message) {
    const fs::path in = profileFolder_ / place.in;
    const fs::path target = in / place.name, copy = in / journal_.Copy(place), merge = in / journal_.Merge(place);
    const std::optional<UnlockState> current = ParseUnlockState(target);
    if (!current) return Fail(message, "read " + ToUtf8(target));
    std::optional<UnlockState> merged = ParseUnlockState(copy);
    if (!merged) return Fail(message, "read " + ToUtf8(copy));
    const std::string copied = FormatUnlockState(*merged);
    MergeUnlockState(*merged, *current);
    const std::string text = FormatUnlockState(*merged);
    if (text == copied) return true;
    if (!base::WriteDurably(merge, text)) return Fail(message, "write " + ToUtf8(target));
    const Status moved = platform::Move(merge, copy, {.replace = true, .writeThrough = true});
    return moved || Fail(message, copy, moved);
  }

  // The place holds the copy, and what it held waits aside.
  bool PutInPlace(const Place& place, std::string& message) {
    const fs::path in = profileFolder_ / place.in;
    const fs::path target = in / place.name, copy = in / journal_.Copy(place), aside = in / journal_.Aside(place);
    const platform::Result<bool> copied = platform::IsPresent(copy);
    if (!copied) return Fail(message, copy, copied.GetStatus());
    if (!*copied) return true;
    if (place.file) {
      if (!MergeAgain(place, message)) return false;
      const Status moved = platform::Move(copy, target, {.replace = true, .writeThrough = true});
      if (!moved) return Fail(message, target, moved);
      SyncAncestors(in, profileFolder_);
      return true;
    }
    const platform::Result<bool> occupied = platform::IsPresent(target);
    if (!occupied) return Fail(message, target, occupied.GetStatus());
    if (*occupied) {
      if (const Status moved = platform::Move(target, aside, {.writeThrough = true}); !moved) {
        return Fail(message, target, moved);
      }
    }
    if (const Status moved = platform::Move(copy, target, {.writeThrough = true}); !moved) {
      return Fail(message, target, moved);
    }
    SyncAncestors(in, profileFolder_);
    return true;
  }

  // What waits aside goes once every place holds its copy: it is whole in the backup, or it was an empty folder. A
  // place is finished once its copy has taken it, and is never acted on again.
  bool RemoveAside(const Place& place) {
    if (!place.aside) return true;
    const fs::path in = profileFolder_ / place.in, aside = in / journal_.Aside(place);
    const platform::Result<bool> waiting = platform::IsPresent(aside);
    if (!waiting || !*waiting) return static_cast<bool>(waiting);
    const Status status = platform::RemoveTree(aside);
    // Before the journal, which alone names it, can go.
    std::ignore = platform::SyncFolder(in);
    return static_cast<bool>(status);
  }

  // The record, and the note once it is there, in the installation's folder, unless that has gone. A note that can't
  // be written changes nothing.
  bool Record(std::string& message) {
    const fs::path& userData = journal_.installation;
    if (userData.empty()) return true;
    if (const auto info = platform::Examine(userData); !info && info.GetStatus().NotFound()) return true;
    const std::string text = fmt::format(
        "# This installation's saves, settings and achievements were copied into a profile of the launchers\n"
        "# (Portdeck's profile_store); the game uses that profile's now. They stay here as they were.\n"
        "profile = {}\n"
        "folder = {}\n"
        "date = {}\n"
        "files = {}\n",
        TomlQuote(journal_.profile), TomlQuote(ToUtf8(profileFolder_)), platform::UnixTime(), journal_.files);
    if (!WriteFileAtomically(userData / kRecordFile, text)) {
      message = "write " + ToUtf8(userData / kRecordFile);
      return false;
    }
    if (!journal_.note.empty()) {
      std::ignore = WriteFileAtomically(userData / kNoteFile, fmt::format("{}{}", base::kByteOrderMark, journal_.note));
    }
    return true;
  }

  fs::path root_;
  Journal journal_;
  fs::path profileFolder_;
};

// What a stopped migration left in the store, and what settling it gave.
struct Recovery {
  fs::path installation;                    // of the journal
  std::string profile;                      // into which it copied
  bool settled = false;                     // the journal went
  std::optional<MigrationResult> finished;  // once it had been committed
  std::string message;                      // when it could not be settled
};

// Nothing when there is no journal. Call it holding the migration lock.
std::optional<Recovery> Recover(const fs::path& root) {
  const fs::path path = root / kJournalFile;
  // One whose write a stop cut short: nothing it named was made yet.
  std::ignore = platform::Remove(platform::WithSuffix(path, ".tmp"));
  const TomlFile file = ReadTomlFile(path);
  if (file.unreadable) return Recovery{.message = "read " + ToUtf8(path)};
  if (!file.ok && !platform::IsPresent(path).ValueOr(true)) return std::nullopt;
  const std::optional<Journal> journal = file.ok ? ParseJournal(file) : std::nullopt;
  if (!journal) {
    // Not one of ours: it is not followed.
    const Status removed = platform::Remove(path);
    return Recovery{.settled = static_cast<bool>(removed), .message = removed ? "" : "clear " + ToUtf8(path)};
  }
  Settlement settlement(root, *journal);
  Recovery recovery{.installation = journal->installation, .profile = journal->profile};
  if (journal->committed) {
    recovery.finished = settlement.Finish();
    recovery.message = recovery.finished->message;
  } else if (!settlement.Clear()) {
    recovery.message = "clear " + ToUtf8(path);
  }
  recovery.settled = !platform::IsPresent(path).ValueOr(true);
  if (!recovery.settled && recovery.message.empty()) recovery.message = "clear " + ToUtf8(path);
  return recovery;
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
    Settlement settlement(root_, journal_);
    if (!prepared) {
      // Nothing is made before the journal names it. What can't be cleared now, the next start clears.
      if (journaled_) std::ignore = settlement.Clear();
      return {.message = message_};
    }
    return settlement.Finish();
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

  // A backup takes a name that nothing has: a retry within the same second would otherwise replace the profile's saves
  // in it by the copy that replaced them. It is made only when something is replaced.
  bool ChooseBackupFolder() {
    if (std::ranges::none_of(sources_, &Source::backUp)) return true;
    const fs::path stamped =
        root_ / kBackupsFolder /
        platform::ToPath(platform::FormatLocalTime(platform::UnixTime(), "%Y%m%d-%H%M%S ") + journal_.profile);
    const platform::Result<fs::path> backup = FreeName([&](int number) {
      return number == 1 ? stamped : platform::WithSuffix(stamped, fmt::format(" ({})", number));
    });
    if (!backup) return Fail(stamped, backup.GetStatus());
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
      if (source.backUp && !CopyChecked(in / place.name, backup, backedUp)) return false;
      if (source.backUp) SyncAncestors(backup, root_ / kBackupsFolder / journal_.BackupCopy());
      if (!CopyChecked(source.folder, copy, journal_.files)) return false;
    }
    // The copy's name, and that of a folder made for it in the profile, are on the disk before the commit.
    SyncAncestors(copy, profileFolder_);
    return true;
  }

  // The backup is whole under its own name before anything of the profile can go.
  bool KeepBackup() {
    if (journal_.backup.empty()) return true;
    const fs::path backups = root_ / kBackupsFolder;
    const Status moved =
        platform::Move(backups / journal_.BackupCopy(), backups / journal_.backup, {.writeThrough = true});
    if (!moved) return Fail("move " + DescribeFailure(backups / journal_.backup, moved));
    SyncAncestors(backups / journal_.backup, root_);
    return true;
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
  // Another launcher of this installation may have migrated it since the question was asked, or been stopped doing so.
  if (IsInstallationMigrated(userData, store)) return {.ok = true};
  if (const std::optional<Recovery> left = Recover(store.root); left && !left->settled)
    return {.message = left->message};
  if (IsInstallationMigrated(userData, store)) return {.ok = true};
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
