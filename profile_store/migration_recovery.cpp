#include "profile_store/migration_recovery.h"

#include <fmt/core.h>

#include <algorithm>
#include <vector>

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
using platform::Status;
using platform::ToUtf8;

// The one recovery, and the end of every migration: what the journal in the store names is cleared, or, once it is
// committed, finished into its profile, whichever profile is current. A committed one in which a place or a copy
// changed while nothing of the profile had moved is cleared too, so that the player is asked again. Nothing but what
// the journal names is touched, and nothing of the player's is deleted that no backup holds. Call it holding the
// migration lock.
class Settlement {
 public:
  Settlement(const fs::path& root, Journal journal)
      : root_(root), journal_(std::move(journal)), profileFolder_(ProfileFolder(root, journal_.profile)) {}

  // Whether the journal went: what it names is cleared, and its removal on the disk. Otherwise the message says what
  // could not be cleared first, and why.
  bool Clear(std::string& message) {
    bool cleared = true;
    const auto remove = [&](const fs::path& path) { cleared = RemovedAll(path, message) && cleared; };
    for (const Place& place : journal_.places) {
      const fs::path in = profileFolder_ / place.in;
      remove(in / journal_.Copy(place));
      if (place.file && journal_.committed) remove(in / journal_.Merge(place));
      if (!place.file && journal_.committed) {
        for (const fs::path& name : {journal_.NextCopy(place), journal_.LastCopy(place)}) remove(in / name);
      }
      cleared = FlushedUnlessGone(in, message) && cleared;
    }
    if (!journal_.backup.empty()) {
      remove(root_ / kBackupsFolder / journal_.BackupCopy());
      cleared = FlushedUnlessGone(root_ / kBackupsFolder, message) && cleared;
    }
    return cleared && RemoveJournal(message);
  }

  // Where nothing of the profile has moved yet and a place or a copy is no longer as the migration made it, the work is
  // cleared. Otherwise each place in turn is made to hold what the installation holds for it, the migration is
  // recorded, what waits aside goes, and the journal last. A record that can't be written keeps the journal, so that
  // the next start writes it, and so does a clean-up after the record that fails.
  MigrationOutcome Finish(Sources sources) {
    MigrationOutcome outcome{.result = {.files = journal_.files}};
    MigrationResult& result = outcome.result;
    if (NoSuchProfile(profileFolder_)) {
      // What it copied went with the profile's folder; its backup is whole.
      result.message = ToUtf8(profileFolder_) + ": the profile is gone";
      std::string failure;
      if (!(RescuedOnTheDisk(failure) && RemoveJournal(failure))) AddHoldUp(result.message, failure);
      return outcome;
    }
    bool compare = sources == Sources::CompareAgain;
    if (!journal_.moving) {
      if (compare) {
        if (std::string change = ChangeSinceTheCommit(); !change.empty()) {
          result.message = std::move(change);
          std::string failure;
          outcome.cleared = Clear(failure);
          if (!outcome.cleared) AddHoldUp(result.message, failure);
          return outcome;
        }
        // Each place holds what it held, and each copy what its source holds, just now: as in a straight run.
        compare = false;
      }
      journal_.moving = true;
      if (!WriteJournal(result.message)) return outcome;
    }
    // A start can't tell whether the flushes after an earlier start's moves and removals went through, so before it
    // records, and before the journal goes, it puts the names that those changed on the disk again.
    const bool flushAgain = compare;
    // Once it is recorded, the game plays on the profile's data, and only the note and what waits aside are left: the
    // record stands as it is, even where it could not be written again.
    const bool recorded = Recorded();
    if (recorded) {
      WriteNote();
    } else {
      for (const Place& place : journal_.places) {
        if (!(place.file ? FillFile(place, compare, result.message) : Fill(place, compare, result.message))) {
          return outcome;
        }
        if (flushAgain && !HeldOnTheDisk(place, result.message)) return outcome;
      }
      if (flushAgain && !RescuedOnTheDisk(result.message)) return outcome;
      if (!Record(result.message)) {
        // The record may have taken its name, and only the flush of its folder failed: the game plays on the profile
        // then, and the journal stays until a later start has put that name on the disk.
        result.recordPending = !Recorded();
        result.ok = result.cleanupPending = !result.recordPending;
        return outcome;
      }
    }
    result.ok = true;
    // A failure from here on keeps the journal, so that the next start tries again, and says what could not go.
    bool settled = true;
    for (const Place& place : journal_.places) settled = RemoveAside(place, result.message) && settled;
    // An earlier start may have moved what waited aside into the finish's own backup once it had recorded, or removed
    // that backup, and its flush failed.
    // So may the flush of the record's name have failed.
    settled = settled && RemoveEmptyRescue(result.message) &&
              (!(flushAgain && recorded) || (RescuedOnTheDisk(result.message) && RecordOnTheDisk(result.message)));
    result.cleanupPending = !(settled && RemoveJournal(result.message));
    return outcome;
  }

 private:
  bool RemoveJournal(std::string& message) {
    const Status removed = platform::Remove(root_ / kJournalFile);
    return removed || removed.NotFound() || Fail(message, "remove " + DescribeFailure(root_ / kJournalFile, removed));
  }

  // The journal as it now stands.
  bool WriteJournal(std::string& message) {
    if (WriteFileAtomically(root_ / kJournalFile, JournalText(journal_))) return true;
    return Fail(message, "write " + ToUtf8(root_ / kJournalFile));
  }

  static bool Fail(std::string& message, const fs::path& path, Status status) {
    return Fail(message, "move " + DescribeFailure(path, status));
  }
  // The first failure is the one told, as clearing and the clean-up go on past one.
  static bool Fail(std::string& message, std::string text) {
    if (message.empty()) message = std::move(text);
    return false;
  }

  // What keeps a journal that is only to go, told after why it goes: until it can, every migration into the store
  // meets it.
  static void AddHoldUp(std::string& message, const std::string& failure) { message += "; " + failure; }

  // Whether what the path names is gone; otherwise the message names what could not be removed, and why.
  static bool RemovedAll(const fs::path& path, std::string& message) {
    fs::path failed;
    const Status removed = platform::RemoveTree(path, failed);
    return removed || Fail(message, "remove " + DescribeFailure(failed, removed));
  }

  // Whether the names on the way to what the place holds, if anything, are on the disk. The record waits for them, and
  // a start can't tell whether the flush after an earlier start's move went through, so it flushes them again.
  bool HeldOnTheDisk(const Place& place, std::string& message) const {
    const fs::path target = profileFolder_ / place.in / place.name;
    const platform::Result<bool> held = platform::IsPresent(target);
    if (!held) return Fail(message, DescribeFailure(target, held.GetStatus()));
    return !*held || SyncAncestors(target, profileFolder_, message);
  }

  // Whether the names on the way to what the finish moved into its own backup are on the disk, or to where that backup
  // was, if it went: from each folder that may hold what it moved up to the store's root, which holds the backups.
  bool RescuedOnTheDisk(std::string& message) const {
    if (journal_.rescue.empty()) return true;
    const fs::path backups = root_ / kBackupsFolder, rescue = backups / journal_.rescue;
    std::vector<fs::path> folders;
    for (const Place& place : journal_.places) {
      if (!place.file && std::ranges::find(folders, place.in) == folders.end()) folders.push_back(place.in);
    }
    return std::ranges::all_of(folders, [&](const fs::path& in) { return FlushedUnlessGone(rescue / in, message); }) &&
           FlushedUnlessGone(rescue, message) && FlushedUnlessGone(backups, message) &&
           FlushedUnlessGone(root_, message);
  }

  // Whether the names that the folder holds, and the removal of those it held, are on the disk: a folder that is gone,
  // as the player may delete or rename one, holds none of them.
  static bool FlushedUnlessGone(const fs::path& folder, std::string& message) {
    const Status flushed = platform::SyncFolder(folder);
    return flushed || flushed.NotFound() || Fail(message, "flush " + DescribeFailure(folder, flushed));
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
    return SyncAncestors(in, profileFolder_, message);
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
    return SyncAncestors(in, profileFolder_, message);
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
    if (!SyncAncestors(next, profileFolder_, message)) return false;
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

  // Whether a work name no longer names anything: what it names is removed, and the name's removal put on the disk,
  // also where it was gone already, as an earlier start whose flush failed may have removed it.
  static bool Removed(const fs::path& path, std::string& message) {
    return RemovedAll(path, message) && FlushedUnlessGone(path.parent_path(), message);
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
    return SyncAncestors(in, profileFolder_, message);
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
    // The names on the way to it are on the disk before anything moves there, whichever start made its folders.
    const fs::path folder = backups / journal_.rescue / place.in;
    if (const Status made = platform::CreateFolders(folder); !made) {
      return Fail(message, "write " + DescribeFailure(folder, made));
    }
    if (!SyncAncestors(folder, root_, message)) return false;
    const platform::Result<fs::path> kept = FreeName([&](int number) {
      return number == 1 ? folder / place.name
                         : platform::WithSuffix(folder / place.name, fmt::format(" ({})", number));
    });
    if (!kept) return Fail(message, DescribeFailure(folder / place.name, kept.GetStatus()));
    if (const Status moved = platform::Move(path, *kept, {.writeThrough = true}); !moved) {
      return Fail(message, *kept, moved);
    }
    return FlushedUnlessGone(path.parent_path(), message);
  }

  // What waits aside goes once every place holds its copy and the migration is recorded: removed where its backup
  // holds all of it, moved into the finish's own backup where it does not (the backup went or changed, or a file came
  // into it). A copy made again that a stop cut short, and one it was to replace, go with it, as does the unlock
  // state's merge that a stop left. Their removal is on the disk before the journal, which alone names them, can go,
  // also where they were gone already, as an earlier start whose flush failed may have removed them. A failure keeps
  // the journal, so that the next start tries again.
  bool RemoveAside(const Place& place, std::string& message) {
    const fs::path in = profileFolder_ / place.in, aside = in / journal_.Aside(place);
    if (place.file) return Removed(in / journal_.Merge(place), message);
    if (!RemovedAll(in / journal_.NextCopy(place), message) || !RemovedAll(in / journal_.LastCopy(place), message)) {
      return false;
    }
    const platform::Result<bool> waiting = platform::IsPresent(aside);
    if (!waiting) return Fail(message, DescribeFailure(aside, waiting.GetStatus()));
    if (*waiting && !InItsBackup(place, aside)) return Rescue(place, aside, message);
    return (!*waiting || RemovedAll(aside, message)) && FlushedUnlessGone(in, message);
  }

  // The finish's own backup folder, made but never filled (a stop came between, and the player cleared the place
  // meanwhile), goes with the journal that names it: only while it holds nothing but folders.
  bool RemoveEmptyRescue(std::string& message) {
    if (journal_.rescue.empty()) return true;
    const fs::path folder = root_ / kBackupsFolder / journal_.rescue;
    bool empty = true;
    const Status walk = platform::WalkTree(folder, [&](const FolderEntry& entry) {
      empty = entry.type == FileType::Folder;
      return empty;
    });
    if (!walk) return walk.NotFound() || Fail(message, DescribeFailure(folder, walk));
    return !empty || (RemovedAll(folder, message) && FlushedUnlessGone(folder.parent_path(), message));
  }

  // Whether the record's name is on the disk, or the installation's folder is gone.
  bool RecordOnTheDisk(std::string& message) const {
    return journal_.installation.empty() || FlushedUnlessGone(journal_.installation, message);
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

}  // namespace

bool ClearMigration(const fs::path& root, const Journal& journal, std::string& message) {
  return Settlement(root, journal).Clear(message);
}

MigrationOutcome FinishMigration(const fs::path& root, const Journal& journal, Sources sources) {
  return Settlement(root, journal).Finish(sources);
}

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
    return Recovery{.settled = static_cast<bool>(removed),
                    .message = removed ? "" : "remove " + DescribeFailure(path, removed)};
  }
  Settlement settlement(root, *journal);
  Recovery recovery{.installation = journal->installation, .profile = journal->profile};
  if (journal->committed) {
    MigrationOutcome outcome = settlement.Finish(Sources::CompareAgain);
    // Cleared, it asks the player again, as one stopped before its commit does.
    if (!outcome.cleared) {
      recovery.message = outcome.result.message;
      recovery.finished = std::move(outcome.result);
    }
  } else {
    std::ignore = settlement.Clear(recovery.message);
  }
  recovery.settled = !platform::IsPresent(path).ValueOr(true);
  if (!recovery.settled && recovery.message.empty()) recovery.message = "clear " + ToUtf8(path);
  return recovery;
}

}  // namespace profile_store
