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
// under way, and clearing them leaves the profile as it was; from then on it is finished place by place, and it is
// written again only once a place holds its copy, to count it, so that no counted place is acted on again. Setting
// aside what a place held is not written: the names of the next place tell it. Until something of the profile has
// moved, the work can still be cleared.
// Every work name carries the migration's own random token, so that nothing but this migration has made what is there.
struct Journal {
  std::string profile;
  fs::path installation;  // its user data
  std::string work;       // the token of its work names
  fs::path backup;        // in the store's backups, the folder that keeps what is replaced; empty when nothing is
  std::string note;
  int32_t files = 0;
  bool committed = false;
  // Once it is committed, how many of its places, in their order, hold their copies: each place takes its copy only
  // after those before it are counted here, and the count of all of them is written before the record.
  size_t placed = 0;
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
      "committed = {}\n"
      "placed = {}\n",
      TomlQuote(journal.profile), TomlQuote(ToUtf8(journal.installation)), TomlQuote(journal.work),
      TomlQuote(ToUtf8(journal.backup)), TomlQuote(journal.note), journal.files, journal.committed, journal.placed);
  for (const Place& place : journal.places) {
    text +=
        fmt::format("\n[[place]]\nin = {}\nname = {}\naside = {}\nempty = {}\nfile = {}\n", TomlQuote(ToUtf8(place.in)),
                    TomlQuote(ToUtf8(place.name)), place.aside, place.empty, place.file);
  }
  return text;
}

// Nothing for a journal whose work names carry no token of the migration's (an earlier build's among them), that names
// anything but entries of the profile's folders and of the backups, or an installation by other than its full path, or
// that counts places below none, before its commit, or more than it has.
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
  const int64_t placed = file.Integer("placed");
  if (placed < 0 || (placed > 0 && !journal.committed)) return std::nullopt;
  journal.placed = static_cast<size_t>(placed);
  if (!file.table.contains("place")) {
    if (journal.placed > 0) return std::nullopt;
    return journal;
  }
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
  if (journal.placed > journal.places.size()) return std::nullopt;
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

// How far a place of a committed migration has got. The journal tells it for every place but one: a place that it
// counts as placed holds its copy, and no place after the next one was acted on. The next one may be anywhere
// between untouched and holding its copy, and its names and what it holds tell where. While what it held waits aside,
// a copy whose name is gone counts as having taken the place wherever the place holds anything: what it holds is not
// looked at. While nothing waits aside, a copy that is gone counts as having taken the place only where the place now
// holds what the copy held and, for a folder, not what it held. What a file held is anything, since its copy merges it
// again.
//
// | the place     | its copy | what it held, aside | the place holds                       | state        |
// |---------------|----------|---------------------|---------------------------------------|--------------|
// | placed        |          | there               | something                             | HoldsItsCopy |
// | placed        |          | none                | something                             | Finished     |
// | next or later | there    | none                | what it held                          | Untouched    |
// | next or later | there    | none                | anything else                         | Changed      |
// | next          | there    | there               | nothing                               | SetAside     |
// | next          | none     | there               | something, not looked at              | HoldsItsCopy |
// | next          | none     | none                | its source, a folder not what it held | Finished     |
// | next          | none     | none                | what it held, a file not its source   | Changed      |
// | later         | none     | none                | anything                              | Changed      |
// | otherwise     |          |                     |                                       | Unknown      |
//
// Changed: nothing of the place moved, yet it can't take its copy. Unknown: it may have moved, and what it holds can't
// be told (or what it holds could not be looked at).
enum class Progress { Untouched, Changed, SetAside, HoldsItsCopy, Finished, Unknown };

struct PlaceState {
  Progress progress = Progress::Unknown;
  fs::path what;              // Changed or Unknown: what changed
  std::string_view happened;  // and how: "came", "changed" or "went"
  std::string failure;        // or what could not be looked at
};

// The one recovery, and the end of every migration: what the journal in the store names is cleared, or, once it is
// committed, finished into its profile, whichever profile is current; a committed one in which a place or a copy
// changed while nothing of the profile had moved is cleared too, so that the player is asked again, unless a place
// may have moved (Unknown): then it keeps every folder and the journal. Nothing but what the journal names is touched.
// Call it holding the migration lock.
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
      std::ignore = platform::SyncFolder(in);
    }
    if (!journal_.backup.empty()) {
      cleared = Done(platform::RemoveTree(root_ / kBackupsFolder / journal_.BackupCopy())) && cleared;
      std::ignore = platform::SyncFolder(root_ / kBackupsFolder);
    }
    return cleared && RemoveJournal();
  }

  // Whether the copies are compared with their sources once more before the first place is acted on: at a later start,
  // the game, played on its own meanwhile, may have changed them.
  enum class Sources { JustCompared, CompareAgain };

  struct Outcome {
    MigrationResult result;
    bool cleared = false;  // nothing of the profile had moved, and the work went with the journal
  };

  // Each place takes its copy in turn, and the journal counts it; then the migration is recorded, what the copies
  // replaced goes, and the journal last. Where nothing of the profile has moved yet and a place or a copy is no longer
  // as the migration made it, the work is cleared instead; once something has moved, or may have (Unknown), such a
  // place keeps every folder and the journal. A record that can't be written keeps the journal, so that the next start
  // writes it.
  Outcome Finish(Sources sources) {
    Outcome outcome{.result = {.files = journal_.files}};
    MigrationResult& result = outcome.result;
    if (NoSuchProfile(profileFolder_)) {
      // What it copied went with the profile's folder; its backup is whole.
      result.message = ToUtf8(profileFolder_) + ": the profile is gone";
      std::ignore = RemoveJournal();
      return outcome;
    }
    std::vector<PlaceState> states;
    for (size_t index = 0; index < journal_.places.size(); ++index) states.push_back(StateOf(index));
    const bool moved = journal_.placed > 0 || std::ranges::any_of(states, [](const PlaceState& state) {
                         return state.progress != Progress::Untouched && state.progress != Progress::Changed;
                       });
    const auto stuck = std::ranges::find_if(states, [](const PlaceState& state) {
      return state.progress == Progress::Changed || state.progress == Progress::Unknown;
    });
    if (stuck != states.end()) {
      result.message = Describe(*stuck, moved);
      if (!moved) outcome.cleared = Clear();
      return outcome;
    }
    if (!moved && sources == Sources::CompareAgain) {
      for (const Place& place : journal_.places) {
        const fs::path copy = profileFolder_ / place.in / journal_.Copy(place);
        if (!HoldsItsSource(place, copy)) {
          result.message = Describe({.what = SourceOf(place), .happened = "changed"}, false);
          outcome.cleared = Clear();
          return outcome;
        }
      }
    }
    for (size_t index = journal_.placed; index < journal_.places.size(); ++index) {
      if (!PutInPlace(journal_.places[index], states[index].progress, result.message)) return outcome;
      journal_.placed = index + 1;
      if (!WriteJournal(result.message)) return outcome;
    }
    if (!Record(result.message)) {
      result.recordPending = true;
      return outcome;
    }
    result.ok = true;
    bool cleared = true;
    for (const Place& place : journal_.places) cleared = RemoveAside(place) && cleared;
    if (cleared) std::ignore = RemoveJournal();
    return outcome;
  }

 private:
  bool Done(Status status) { return static_cast<bool>(status); }

  bool RemoveJournal() {
    const Status removed = platform::Remove(root_ / kJournalFile);
    return removed || removed.NotFound();
  }

  // The journal as it now stands, once a place holds its copy.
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

  // What the player is told of a place that keeps the migration from finishing.
  static std::string Describe(const PlaceState& state, bool moved) {
    if (!state.failure.empty()) return state.failure;
    const std::string what = ToUtf8(state.what);
    if (!moved)
      return fmt::format("{}: this {} while the migration was under way, so nothing was moved", what, state.happened);
    if (state.happened == "went")
      return what + ": this went while the migration was under way, and the rest stays as it is";
    return fmt::format("{}: this {} while the migration was under way, and stays as it is, with the copy beside it",
                       what, state.happened);
  }

  // What the installation holds for the place: its user data mirrors the profile's folder, but for the settings' own
  // User level.
  fs::path SourceOf(const Place& place) const {
    const fs::path source = journal_.installation / place.in / place.name;
    return !place.file && place.in != kSavesFolder ? source / "User" : source;
  }

  PlaceState StateOf(size_t index) const {
    const Place& place = journal_.places[index];
    const fs::path in = profileFolder_ / place.in;
    const fs::path target = in / place.name, copy = in / journal_.Copy(place), aside = in / journal_.Aside(place);
    const platform::Result<bool> copied = platform::IsPresent(copy);
    if (!copied) return {.failure = DescribeFailure(copy, copied.GetStatus())};
    const platform::Result<bool> waiting = place.aside ? platform::IsPresent(aside) : platform::Result<bool>(false);
    if (!waiting) return {.failure = DescribeFailure(aside, waiting.GetStatus())};
    const bool next = index == journal_.placed;
    if (index < journal_.placed || *waiting) {
      if (!(index < journal_.placed) && !next) return {.what = aside, .happened = "came"};
      const platform::Result<bool> occupied = platform::IsPresent(target);
      if (!occupied) return {.failure = DescribeFailure(target, occupied.GetStatus())};
      // A place that holds its copy and holds nothing now was emptied by the player, and its copy may be anywhere.
      if (index < journal_.placed || !*copied) {
        if (!*occupied) return {.what = target, .happened = "went"};
        return {*waiting ? Progress::HoldsItsCopy : Progress::Finished};
      }
      if (*occupied) return {.what = target, .happened = "came"};
      return {Progress::SetAside};
    }
    const PlaceState unchanged = HoldsWhatItHeld(place, target);
    if (*copied) {
      if (unchanged.progress == Progress::Untouched) return unchanged;
      return {Progress::Changed, unchanged.what, unchanged.happened};
    }
    // Its copy went: into the place, where that now holds what the copy held and, for a folder, not what it held.
    if (next && (place.file || unchanged.progress != Progress::Untouched) && HoldsItsSource(place, target)) {
      return {Progress::Finished};
    }
    if (!next || unchanged.progress == Progress::Untouched) {
      return {.progress = Progress::Changed, .what = copy, .happened = "went"};
    }
    return {.what = target, .happened = "went"};
  }

  // Untouched while a place not acted on holds what the migration found there: nothing where there was nothing; for a
  // file, anything, since what it holds is merged into its copy again; for a folder, no file where it held none, or the
  // same files as its backup, byte for byte, and no other file or folder (the backup has every folder, but no link,
  // which the copy never takes). What can't be read counts as changed.
  PlaceState HoldsWhatItHeld(const Place& place, const fs::path& target) const {
    if (place.file) return {Progress::Untouched};
    if (!place.aside) {
      const bool there = platform::IsPresent(target).ValueOr(true);
      return there ? PlaceState{.what = target, .happened = "came"} : PlaceState{Progress::Untouched};
    }
    return IsWhatItHeld(place, target) ? PlaceState{Progress::Untouched}
                                       : PlaceState{.what = target, .happened = "changed"};
  }

  // Whether a folder holds what the place held when the migration found it, as its backup keeps it.
  bool IsWhatItHeld(const Place& place, const fs::path& folder) const {
    const auto info = platform::Examine(folder, platform::Links::DontFollow);
    if (!info || info->type != FileType::Folder) return false;
    if (place.empty) return !ExamineForFiles(folder).ValueOr(true);
    return !journal_.backup.empty() &&
           SameFiles(root_ / kBackupsFolder / journal_.backup / place.in / place.name, folder);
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

  // The place, untouched or set aside, holds its copy: a folder it held waits aside, a file it held is replaced.
  bool PutInPlace(const Place& place, Progress progress, std::string& message) {
    if (progress != Progress::Untouched && progress != Progress::SetAside) return true;
    const fs::path in = profileFolder_ / place.in;
    const fs::path target = in / place.name, copy = in / journal_.Copy(place), aside = in / journal_.Aside(place);
    if (place.file) {
      if (!MergeAgain(place, message)) return false;
      const Status moved = platform::Move(copy, target, {.replace = true, .writeThrough = true});
      if (!moved) return Fail(message, target, moved);
      SyncAncestors(in, profileFolder_);
      return true;
    }
    if (progress == Progress::Untouched && place.aside) {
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

  // What waits aside goes once every place holds its copy and the migration is recorded, and only while its backup
  // still holds it, as it did when it was set aside (or it was an empty folder and still holds no file). One whose
  // backup is gone, or that came to hold a file, stays where it is, the profile's only copy of what the place held,
  // and the journal no longer names it; one that differs from its backup, or can't be compared with it, keeps the
  // journal.
  bool RemoveAside(const Place& place) {
    if (!place.aside) return true;
    const fs::path in = profileFolder_ / place.in, aside = in / journal_.Aside(place);
    const platform::Result<bool> waiting = platform::IsPresent(aside);
    if (!waiting || !*waiting) return static_cast<bool>(waiting);
    // A removal cut short leaves part of it, all of which is in the backup still.
    if (place.empty) {
      const platform::Result<bool> files = ExamineForFiles(aside);
      if (!files) return false;
      if (*files) return true;
    } else {
      const fs::path backup = root_ / kBackupsFolder / journal_.backup / place.in / place.name;
      const platform::Result<bool> kept = platform::IsPresent(backup);
      if (!kept) return false;
      if (!*kept || journal_.backup.empty()) return true;
      if (std::string differs; !VerifyCopy(aside, backup, differs)) return false;
    }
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
