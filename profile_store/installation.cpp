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
constexpr std::string_view kNextCopySuffix = ".next";  // a copy made again, until it is whole
constexpr std::string_view kLastCopySuffix = ".last";  // the copy that one replaces, while it goes
constexpr size_t kWorkTokenLength = 16;                // hexadecimal digits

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
// under way, and clearing them leaves the profile as it was. Once it is committed, it is written again before anything
// of the profile moves, and before the first thing moves into a backup of the finish's own; from the first of those on,
// it is only ever finished. How far each place has got is read from what the places hold, never from a name that is
// missing: a place is finished once it holds what the installation holds for it, or, where the installation's folder
// for it went, once it holds its whole copy or keeps what it holds.
// Every work name carries the migration's own random token, so that nothing but this migration has made what is there.
struct Journal {
  std::string profile;
  fs::path installation;  // its user data
  std::string work;       // the token of its work names
  fs::path backup;        // in the store's backups, the folder that keeps what is replaced; empty when nothing is
  std::string note;
  int32_t files = 0;
  bool committed = false;
  bool moving = false;  // something of the profile may have moved, so the work is no longer cleared
  // In the store's backups, the folder into which the finish moves, whole, whatever stands in a place's way or waits
  // aside and is in no backup; empty until the first such move.
  fs::path rescue;
  std::vector<Place> places;

  fs::path WorkName(const fs::path& name, std::string_view suffix) const {
    return platform::WithSuffix(name, fmt::format(".{}{}", work, suffix));
  }
  fs::path Copy(const Place& place) const { return WorkName(place.name, kCopySuffix); }    // what the place will hold
  fs::path Aside(const Place& place) const { return WorkName(place.name, kAsideSuffix); }  // what it held
  // A file's copy, merged again with what the place holds.
  fs::path Merge(const Place& place) const { return WorkName(place.name, kMergeSuffix); }
  // A folder's copy made again at a later start, and the one it replaces.
  fs::path NextCopy(const Place& place) const { return WorkName(place.name, kNextCopySuffix); }
  fs::path LastCopy(const Place& place) const { return WorkName(place.name, kLastCopySuffix); }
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
      "committed = {}\n"
      "moving = {}\n"
      "rescue = {}\n",
      TomlQuote(journal.profile), TomlQuote(ToUtf8(journal.installation)), TomlQuote(journal.work),
      TomlQuote(ToUtf8(journal.backup)), TomlQuote(journal.note), journal.files, journal.committed, journal.moving,
      TomlQuote(ToUtf8(journal.rescue)));
  for (const Place& place : journal.places) {
    text +=
        fmt::format("\n[[place]]\nin = {}\nname = {}\naside = {}\nempty = {}\nfile = {}\n", TomlQuote(ToUtf8(place.in)),
                    TomlQuote(ToUtf8(place.name)), place.aside, place.empty, place.file);
  }
  return text;
}

// Nothing for a journal whose work names carry no token of the migration's (an earlier build's among them), that names
// anything but entries of the profile's folders and of the backups, or an installation by other than its full path, or
// that says something moved before its commit. An earlier build counted the places that held their copies: below
// none, before its commit, or more than it has, it is not ours either.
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
  for (const auto& [key, folder] : {std::pair{"backup", &journal.backup}, std::pair{"rescue", &journal.rescue}}) {
    if (const std::string name = file.String(key); !name.empty()) {
      const auto plain = PlainName(name);
      if (!plain) return std::nullopt;
      *folder = *plain;
    }
  }
  // An earlier build wrote no step before a place moved, so any committed journal of its may have moved something.
  journal.moving = file.table.contains("moving") ? file.Integer("moving") != 0 : journal.committed;
  const int64_t placed = file.Integer("placed");
  if (placed < 0 || ((placed > 0 || journal.moving) && !journal.committed)) return std::nullopt;
  if (file.table.contains("place")) {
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
  }
  if (static_cast<size_t>(placed) > journal.places.size()) return std::nullopt;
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

// A backup folder of the store's, named by the time and the profile, that nothing has: a retry within the same second
// would otherwise write into the backup of the one before.
platform::Result<fs::path> NewBackupName(const fs::path& root, std::string_view profile) {
  const fs::path stamped =
      root / kBackupsFolder /
      platform::ToPath(platform::FormatLocalTime(platform::UnixTime(), "%Y%m%d-%H%M%S ") + std::string(profile));
  return FreeName(
      [&](int number) { return number == 1 ? stamped : platform::WithSuffix(stamped, fmt::format(" ({})", number)); });
}

// The one recovery, and the end of every migration: what the journal in the store names is cleared, or, once it is
// committed, finished into its profile, whichever profile is current. A committed one in which a place or a copy
// changed while nothing of the profile had moved is cleared too, so that the player is asked again. Nothing but what
// the journal names is touched, and nothing of the player's is deleted that no backup holds. Call it holding the
// migration lock.
class Settlement {
 public:
  Settlement(const fs::path& root, Journal journal)
      : root_(root), journal_(std::move(journal)), profileFolder_(ProfileFolder(root, journal_.profile)) {}

  // Whether the journal went: what it names is cleared.
  bool Clear() {
    bool cleared = true;
    for (const Place& place : journal_.places) {
      const fs::path in = profileFolder_ / place.in;
      cleared = Done(platform::RemoveTree(in / journal_.Copy(place))) && cleared;
      if (place.file && journal_.committed) cleared = Done(platform::RemoveTree(in / journal_.Merge(place))) && cleared;
      if (!place.file && journal_.committed) {
        for (const fs::path& name : {journal_.NextCopy(place), journal_.LastCopy(place)}) {
          cleared = Done(platform::RemoveTree(in / name)) && cleared;
        }
      }
      std::ignore = platform::SyncFolder(in);
    }
    if (!journal_.backup.empty()) {
      cleared = Done(platform::RemoveTree(root_ / kBackupsFolder / journal_.BackupCopy())) && cleared;
      std::ignore = platform::SyncFolder(root_ / kBackupsFolder);
    }
    return cleared && RemoveJournal();
  }

  // Whether what the places and the copies hold is compared with the installation: not where each copy was compared
  // with its source just now; at a later start, the game, played on its own meanwhile, may have changed the sources.
  enum class Sources { JustCompared, CompareAgain };

  struct Outcome {
    MigrationResult result;
    bool cleared = false;  // nothing of the profile had moved, and the work went with the journal
  };

  // Where nothing of the profile has moved yet and a place or a copy is no longer as the migration made it, the work is
  // cleared. Otherwise each place in turn is made to hold what the installation holds for it, the migration is
  // recorded, what waits aside goes, and the journal last. A record that can't be written keeps the journal, so that
  // the next start writes it.
  Outcome Finish(Sources sources) {
    Outcome outcome{.result = {.files = journal_.files}};
    MigrationResult& result = outcome.result;
    if (NoSuchProfile(profileFolder_)) {
      // What it copied went with the profile's folder; its backup is whole.
      result.message = ToUtf8(profileFolder_) + ": the profile is gone";
      std::ignore = RemoveJournal();
      return outcome;
    }
    bool compare = sources == Sources::CompareAgain;
    if (!journal_.moving) {
      if (compare) {
        if (std::string change = ChangeSinceTheCommit(); !change.empty()) {
          result.message = std::move(change);
          outcome.cleared = Clear();
          return outcome;
        }
        // Each place holds what it held, and each copy what its source holds, just now: as in a straight run.
        compare = false;
      }
      journal_.moving = true;
      if (!WriteJournal(result.message)) return outcome;
    }
    // Once it is recorded, the game plays on the profile's data, and only the note and what waits aside are left: the
    // record stands as it is, even where it could not be written again.
    if (Recorded()) {
      WriteNote();
    } else {
      for (const Place& place : journal_.places) {
        if (!(place.file ? FillFile(place, compare, result.message) : Fill(place, compare, result.message))) {
          return outcome;
        }
      }
      if (!Record(result.message)) {
        result.recordPending = true;
        return outcome;
      }
    }
    result.ok = true;
    std::string failure;
    bool settled = true;
    for (const Place& place : journal_.places) settled = RemoveAside(place, failure) && settled;
    if (settled && RemoveEmptyRescue()) std::ignore = RemoveJournal();
    return outcome;
  }

 private:
  bool Done(Status status) { return static_cast<bool>(status); }

  bool RemoveJournal() {
    const Status removed = platform::Remove(root_ / kJournalFile);
    return removed || removed.NotFound();
  }

  // The journal as it now stands.
  bool WriteJournal(std::string& message) {
    if (WriteFileAtomically(root_ / kJournalFile, JournalText(journal_))) return true;
    return Fail(message, "write " + ToUtf8(root_ / kJournalFile));
  }

  static bool Fail(std::string& message, const fs::path& path, Status status) {
    return Fail(message, "move " + DescribeFailure(path, status));
  }
  static bool Fail(std::string& message, std::string text) {
    message = std::move(text);
    return false;
  }

  // What the installation holds for the place: its user data mirrors the profile's folder, but for the settings' own
  // User level.
  fs::path SourceOf(const Place& place) const {
    const fs::path source = journal_.installation / place.in / place.name;
    return !place.file && place.in != kSavesFolder ? source / "User" : source;
  }

  // What changed of a committed migration that nothing of the profile has moved for, or nothing: a place no longer
  // holds what the migration found there, or a copy no longer holds what the installation holds.
  std::string ChangeSinceTheCommit() const {
    for (const Place& place : journal_.places) {
      const fs::path in = profileFolder_ / place.in;
      const fs::path target = in / place.name, copy = in / journal_.Copy(place);
      if (!HoldsWhatItHeld(place, target)) {
        return ToUtf8(target) + ": this changed while the migration was under way, so nothing was moved";
      }
      if (!HoldsItsSource(place, copy)) {
        return ToUtf8(SourceOf(place)) + ": this changed while the migration was under way, so nothing was moved";
      }
    }
    return {};
  }

  // Whether a place not acted on holds what the migration found there: nothing where there was nothing; for a file,
  // anything, since what it holds is merged into its copy again; for a folder, no file where it held none, or the same
  // files as its backup, byte for byte, and no other file or folder (the backup has every folder, but no link, which
  // the copy never takes). What can't be read counts as changed.
  bool HoldsWhatItHeld(const Place& place, const fs::path& target) const {
    if (place.file) return true;
    if (!place.aside) return !platform::IsPresent(target).ValueOr(true);
    const auto info = platform::Examine(target, platform::Links::DontFollow);
    if (!info || info->type != FileType::Folder) return false;
    if (place.empty) return !ExamineForFiles(target).ValueOr(true);
    return !journal_.backup.empty() && SameFiles(BackupOf(place), target);
  }

  fs::path BackupOf(const Place& place) const {
    return root_ / kBackupsFolder / journal_.backup / place.in / place.name;
  }

  // Whether the folder holds the same files as the original, byte for byte, and no other file or folder.
  static bool SameFiles(const fs::path& original, const fs::path& folder) {
    std::string differs;
    if (!VerifyCopy(original, folder, differs)) return false;
    bool same = true;
    const Status walk = platform::WalkTree(folder, [&](const FolderEntry& entry) {
      same = (entry.type != FileType::File && entry.type != FileType::Folder) ||
             platform::IsPresent(original / entry.path.lexically_relative(folder)).ValueOr(false);
      return same;
    });
    return walk && same;
  }

  // Whether a copy, or the place it took, holds what the installation holds for the place: for a folder, the same
  // files; for the unlock state, every unlock of the installation's, as early as the installation has it.
  bool HoldsItsSource(const Place& place, const fs::path& path) const {
    if (!place.file) {
      const auto info = platform::Examine(path, platform::Links::DontFollow);
      return info && info->type == FileType::Folder && SameFiles(SourceOf(place), path);
    }
    const std::optional<UnlockState> held = ParseUnlockState(path);
    const std::optional<UnlockState> source = ParseUnlockState(SourceOf(place));
    if (!held || !source || !platform::IsPresent(path).ValueOr(false)) return false;
    UnlockState merged = *held;
    MergeUnlockState(merged, *source);
    return merged == *held;
  }

  // Whether a folder can go with nothing lost: every file below it is in its place's backup, byte for byte (one way,
  // since a removal cut short leaves part of it), or it holds no file at all.
  bool InItsBackup(const Place& place, const fs::path& folder) const {
    const auto info = platform::Examine(folder, platform::Links::DontFollow);
    if (!info || info->type != FileType::Folder) return false;
    const platform::Result<bool> files = ExamineForFiles(folder);
    if (!files || !*files) return files && !*files;
    std::string differs;
    return !journal_.backup.empty() && VerifyCopy(folder, BackupOf(place), differs);
  }

  // A folder of the place makes it hold what the installation holds for it. What the place holds goes aside while that
  // name is free and the backup holds all of it (in a straight run, what it held, which was just backed up); anything
  // else in its way moves, whole, into the finish's own backup. At a later start, nothing is taken on trust:
  //
  // | its source | the place holds              | its copy                   | then                                  |
  // |------------|------------------------------|----------------------------|---------------------------------------|
  // | there      | what the source holds        | anything                   | the copy goes                         |
  // | there      | anything else, or nothing    | something else, or nothing | a checked copy is made again, then on |
  // | any        | nothing                      | there                      | the copy takes the place              |
  // | any        | what its backup holds        | there                      | that goes aside, the copy takes it    |
  // | any        | anything else                | there                      | that moves into a backup, the copy    |
  // |            |                              |                            | takes the place                       |
  // | gone       | anything, or nothing         | none                       | it keeps what it holds, or takes back |
  // |            |                              |                            | what waits aside                      |
  //
  // A copy under its name is whole from the commit on: one made again takes that name only once it is checked.
  bool Fill(const Place& place, bool compare, std::string& message) {
    const fs::path in = profileFolder_ / place.in;
    const fs::path target = in / place.name, copy = in / journal_.Copy(place), aside = in / journal_.Aside(place);
    if (compare) {
      const auto source = platform::Examine(SourceOf(place), platform::Links::DontFollow);
      if (!source && !source.GetStatus().NotFound()) {
        return Fail(message, DescribeFailure(SourceOf(place), source.GetStatus()));
      }
      if (!source) {
        const platform::Result<bool> copied = platform::IsPresent(copy);
        if (!copied) return Fail(message, DescribeFailure(copy, copied.GetStatus()));
        if (!*copied) return KeepWhatItHolds(place, message);
      } else if (HoldsItsSource(place, target)) {
        return Removed(copy, message);
      } else if (!HoldsItsSource(place, copy) && !CopyAgain(place, copy, message)) {
        return false;
      }
    }
    const auto info = platform::Examine(target, platform::Links::DontFollow);
    if (!info && !info.GetStatus().NotFound()) return Fail(message, DescribeFailure(target, info.GetStatus()));
    if (info) {
      bool setAside = place.aside;
      if (compare) {
        const platform::Result<bool> waiting = platform::IsPresent(aside);
        if (!waiting) return Fail(message, DescribeFailure(aside, waiting.GetStatus()));
        setAside = !*waiting && InItsBackup(place, target);
      }
      if (!setAside) {
        if (!Rescue(place, target, message)) return false;
      } else if (const Status moved = platform::Move(target, aside, {.writeThrough = true}); !moved) {
        return Fail(message, target, moved);
      }
    }
    if (const Status moved = platform::Move(copy, target, {.writeThrough = true}); !moved) {
      return Fail(message, target, moved);
    }
    SyncAncestors(in, profileFolder_);
    return true;
  }

  // The installation no longer has a folder for the place, and its copy has taken the place or gone: the place keeps
  // what it holds, and one left empty takes back what waits aside.
  bool KeepWhatItHolds(const Place& place, std::string& message) {
    const fs::path in = profileFolder_ / place.in;
    const fs::path target = in / place.name, aside = in / journal_.Aside(place);
    const platform::Result<bool> occupied = platform::IsPresent(target);
    if (!occupied) return Fail(message, DescribeFailure(target, occupied.GetStatus()));
    const platform::Result<bool> waiting = platform::IsPresent(aside);
    if (!waiting) return Fail(message, DescribeFailure(aside, waiting.GetStatus()));
    if (*occupied || !*waiting) return true;
    if (const Status moved = platform::Move(aside, target, {.writeThrough = true}); !moved) {
      return Fail(message, target, moved);
    }
    SyncAncestors(in, profileFolder_);
    return true;
  }

  // A copy of the installation's folder for the place as it is now, checked both ways, in place of the one the
  // migration made, which no longer holds what the installation holds, or is gone. It is made under a name of its own
  // and takes the copy's name only once it is whole, the one it replaces having first moved out of the way.
  bool CopyAgain(const Place& place, const fs::path& copy, std::string& message) {
    const fs::path in = profileFolder_ / place.in;
    const fs::path next = in / journal_.NextCopy(place), last = in / journal_.LastCopy(place);
    if (!Removed(next, message) || !Removed(last, message)) return false;
    int32_t files = 0;
    if (!CopyTree(SourceOf(place), next, files, message, Flush::Each)) return false;
    if (!VerifyCopy(SourceOf(place), next, message)) return false;
    if (!SameFiles(SourceOf(place), next)) {
      return Fail(message, "check " + ToUtf8(SourceOf(place)) + ": the copy differs");
    }
    SyncAncestors(next, profileFolder_);
    const platform::Result<bool> copied = platform::IsPresent(copy);
    if (!copied) return Fail(message, DescribeFailure(copy, copied.GetStatus()));
    if (*copied) {
      if (const Status moved = platform::Move(copy, last, {.writeThrough = true}); !moved) {
        return Fail(message, last, moved);
      }
    }
    if (const Status moved = platform::Move(next, copy, {.writeThrough = true}); !moved) {
      return Fail(message, copy, moved);
    }
    return Removed(last, message);
  }

  // Whether a work name no longer names anything: what it names is removed, and the name's removal put on the disk.
  bool Removed(const fs::path& path, std::string& message) {
    const platform::Result<bool> present = platform::IsPresent(path);
    if (!present) return Fail(message, DescribeFailure(path, present.GetStatus()));
    if (!*present) return true;
    const Status removed = platform::RemoveTree(path);
    std::ignore = platform::SyncFolder(path.parent_path());
    return removed || Fail(message, "remove " + DescribeFailure(path, removed));
  }

  // The unlock state's file takes every unlock that its copy holds, that the profile's file holds now, and, at a later
  // start, that the installation's holds now: merging keeps the earliest time known, so it is safe to repeat, and what
  // already holds it all is left as it is. What is merged again is written under a name of the migration's own and
  // takes the copy's name, and the copy then takes the file's.
  bool FillFile(const Place& place, bool compare, std::string& message) {
    const fs::path in = profileFolder_ / place.in;
    const fs::path target = in / place.name, copy = in / journal_.Copy(place), merge = in / journal_.Merge(place);
    const platform::Result<bool> copied = platform::IsPresent(copy);
    if (!copied) return Fail(message, DescribeFailure(copy, copied.GetStatus()));
    UnlockState merged;
    if (*copied) {
      const std::optional<UnlockState> made = ParseUnlockState(copy);
      if (!made) return Fail(message, "read " + ToUtf8(copy));
      merged = *made;
    }
    const std::string held = FormatUnlockState(merged);
    const std::optional<UnlockState> current = ParseUnlockState(target);
    if (!current) return Fail(message, "read " + ToUtf8(target));
    MergeUnlockState(merged, *current);
    if (compare) {
      const std::optional<UnlockState> source = ParseUnlockState(SourceOf(place));
      if (!source) return Fail(message, "read " + ToUtf8(SourceOf(place)));
      MergeUnlockState(merged, *source);
    }
    const std::string text = FormatUnlockState(merged);
    if (!*copied) {
      const platform::Result<bool> present = platform::IsPresent(target);
      if (!present) return Fail(message, DescribeFailure(target, present.GetStatus()));
      if (*present && text == FormatUnlockState(*current)) return true;
    }
    if (!*copied || text != held) {
      if (!base::WriteDurably(merge, text)) return Fail(message, "write " + ToUtf8(target));
      const Status moved = platform::Move(merge, copy, {.replace = true, .writeThrough = true});
      if (!moved) return Fail(message, copy, moved);
    }
    const Status moved = platform::Move(copy, target, {.replace = true, .writeThrough = true});
    if (!moved) return Fail(message, target, moved);
    SyncAncestors(in, profileFolder_);
    return true;
  }

  // What stands in a place's way, or waits aside, and can't go with nothing lost moves, whole, into the finish's own
  // backup folder, under its path in the profile. That folder is named in the journal before it is made.
  bool Rescue(const Place& place, const fs::path& path, std::string& message) {
    const fs::path backups = root_ / kBackupsFolder;
    if (journal_.rescue.empty()) {
      const platform::Result<fs::path> name = NewBackupName(root_, journal_.profile);
      if (!name) return Fail(message, DescribeFailure(backups, name.GetStatus()));
      journal_.rescue = name->filename();
      if (!WriteJournal(message)) return false;
    }
    const fs::path folder = backups / journal_.rescue / place.in;
    if (const Status made = platform::CreateFoldersDurably(folder); !made) {
      return Fail(message, "write " + DescribeFailure(folder, made));
    }
    const platform::Result<fs::path> kept = FreeName([&](int number) {
      return number == 1 ? folder / place.name
                         : platform::WithSuffix(folder / place.name, fmt::format(" ({})", number));
    });
    if (!kept) return Fail(message, DescribeFailure(folder / place.name, kept.GetStatus()));
    if (const Status moved = platform::Move(path, *kept, {.writeThrough = true}); !moved) {
      return Fail(message, *kept, moved);
    }
    std::ignore = platform::SyncFolder(path.parent_path());
    return true;
  }

  // What waits aside goes once every place holds its copy and the migration is recorded: removed where its backup
  // holds all of it, moved into the finish's own backup where it does not (the backup went or changed, or a file came
  // into it). A copy made again that a stop cut short, and one it was to replace, go with it, as does the unlock
  // state's merge that a stop left. A failure keeps the journal, so that the next start tries again.
  bool RemoveAside(const Place& place, std::string& message) {
    const fs::path in = profileFolder_ / place.in, aside = in / journal_.Aside(place);
    if (place.file) return Removed(in / journal_.Merge(place), message);
    if (!Removed(in / journal_.NextCopy(place), message) || !Removed(in / journal_.LastCopy(place), message)) {
      return false;
    }
    const platform::Result<bool> waiting = platform::IsPresent(aside);
    if (!waiting || !*waiting) return static_cast<bool>(waiting);
    if (!InItsBackup(place, aside)) return Rescue(place, aside, message);
    const Status status = platform::RemoveTree(aside);
    // Before the journal, which alone names it, can go.
    std::ignore = platform::SyncFolder(in);
    return static_cast<bool>(status);
  }

  // The finish's own backup folder, made but never filled (a stop came between, and the player cleared the place
  // meanwhile), goes with the journal that names it: only while it holds nothing but folders.
  bool RemoveEmptyRescue() {
    if (journal_.rescue.empty()) return true;
    const fs::path folder = root_ / kBackupsFolder / journal_.rescue;
    bool empty = true;
    const Status walk = platform::WalkTree(folder, [&](const FolderEntry& entry) {
      empty = entry.type == FileType::Folder;
      return empty;
    });
    if (!walk) return walk.NotFound();
    return !empty || Done(platform::RemoveTree(folder));
  }

  // Whether the installation's record names the journal's profile.
  bool Recorded() const {
    const TomlFile record = ReadTomlFile(journal_.installation / kRecordFile);
    return record.ok && record.String("profile") == journal_.profile;
  }

  // The record, and the note once it is there, in the installation's folder, unless that has gone.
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
    WriteNote();
    return true;
  }

  // A note that can't be written changes nothing.
  void WriteNote() {
    if (journal_.note.empty()) return;
    std::ignore = WriteFileAtomically(journal_.installation / kNoteFile,
                                      fmt::format("{}{}", base::kByteOrderMark, journal_.note));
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
  std::optional<MigrationResult> finished;  // once it had been committed, unless it was cleared
  std::string message;                      // when it could not be settled
};

// Nothing when there is no journal. Call it holding the migration lock.
std::optional<Recovery> Recover(const fs::path& root) {
  const fs::path path = root / kJournalFile;
  // A write of it that a stop cut short: the journal takes each new text whole, so it stands as before that write.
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
    Settlement::Outcome outcome = settlement.Finish(Settlement::Sources::CompareAgain);
    // Cleared, it asks the player again, as one stopped before its commit does.
    if (!outcome.cleared) {
      recovery.message = outcome.result.message;
      recovery.finished = std::move(outcome.result);
    }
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
    // Each copy was compared with its source just now.
    return settlement.Finish(Settlement::Sources::JustCompared).result;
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
  if (const std::optional<Recovery> left = Recover(store.root); left && !left->settled) {
    // This installation's, whose record could not be written yet: what finishing it gave says where the saves are.
    if (left->finished && left->installation.lexically_normal() == userData.lexically_normal()) return *left->finished;
    return {.message = left->message};
  }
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
