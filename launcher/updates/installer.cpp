#include "launcher/updates/installer.h"

#include <fmt/core.h>

#include <algorithm>
#include <ranges>

#include "base/safe_names.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "launcher/shell/product.h"
#include "launcher/updates/zip_archive.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::FileLock;
using platform::Status;
using platform::ToPath;
using Outcome = std::optional<UpdateError>;

constexpr std::string_view kLeftoversFile = "update-leftovers.txt";
constexpr std::string_view kBackupSuffix = ".old-update";
constexpr std::string_view kPlayersFolders[] = {"userdata", "assets", "update", "logs"};
constexpr std::string_view kPrograms[] = {kLauncherProgram, kGameProgram};

bool IsNeverInstalled(std::string_view path) {
  const std::string top = base::AsciiLower(path.substr(0, path.find('/')));
  return std::ranges::count(kPlayersFolders, top) > 0 || base::EndsWithIgnoringCase(path, ".toml");
}

// "release-1.2/" when every entry lies in that folder, else empty.
std::string_view CommonTopFolder(const std::vector<ZipEntry>& entries) {
  if (entries.empty()) return {};
  const std::string_view first = entries.front().name;
  const std::string_view top = first.substr(0, first.find('/') + 1);
  return std::ranges::all_of(entries, [&](const ZipEntry& entry) { return entry.name.starts_with(top); }) ? top : "";
}

Status Write(const fs::path& path, File::Mode mode, base::ByteSpan bytes) {
  platform::Result<File> file = File::Open(path, mode);
  if (!file) return file.GetStatus();
  Status status = file->Write(bytes);
  if (status) status = file->Sync();
  return status ? file->Close() : status;
}

// Unpacks the release beside the installation and lists its files' relative paths, each once.
Outcome Stage(const ZipArchive& archive, const fs::path& staging, std::vector<std::string>& files) {
  const size_t topLength = CommonTopFolder(archive.Entries()).size();
  base::Bytes contents;
  for (const ZipEntry& entry : archive.Entries()) {
    const std::string relative = entry.name.substr(topLength);
    if (entry.IsFolder() || relative.empty()) continue;
    if (!IsSafeRelativePath(relative)) return UpdateError{"unsafe path in the archive: " + entry.name};
    if (IsNeverInstalled(relative)) continue;
    if (std::string error; !archive.ReadEntry(entry, contents, error)) return UpdateError{error};

    // The file system knows best which two names are one file.
    const fs::path staged = staging / ToPath(relative);
    const Status earlier = platform::Examine(staged).GetStatus();
    std::ignore = platform::CreateFolders(staged.parent_path());
    const bool program = std::ranges::count(kPrograms, relative) > 0;
    if (!(earlier || earlier.NotFound()) || !Write(staged, File::Mode::Create, contents) ||
        (program && !platform::MakeExecutable(staged))) {
      return UpdateError{"cannot write " + relative};
    }
    if (earlier.NotFound()) files.push_back(relative);
  }
  return std::nullopt;
}

// One file of a release: the installed file is moved aside to `backup` and the new one moved in. Both paths are
// relative to the launcher folder, with '/'.
struct InstallMove {
  std::string target;
  std::string backup;  // empty when the release adds the file
};

// The plan of an installation, kept in the update folder from before its first move until its end, so that the next
// start can undo it or, once committed, finish it. UTF-8 text, a line a move, its fields separated by a tab:
//   replace <target> <backup>
//   add <target>
//   commit                       (the last line, once every new file is in place)
struct Journal {
  std::vector<InstallMove> moves;
  bool committed = false;
};

constexpr std::string_view kJournalFile = "install-journal.txt";
// Locked by the process that holds the update folder.
constexpr std::string_view kHoldFile = "in-use.lock";
constexpr std::string_view kReplaceLine = "replace";
constexpr std::string_view kAddLine = "add";
constexpr std::string_view kCommitLine = "commit";

fs::path JournalPath(const fs::path& folder) { return UpdateWorkFolder(folder) / kJournalFile; }

std::string JournalText(const Journal& journal) {
  std::string text;
  for (const InstallMove& move : journal.moves) {
    text += move.backup.empty() ? fmt::format("{}\t{}\n", kAddLine, move.target)
                                : fmt::format("{}\t{}\t{}\n", kReplaceLine, move.target, move.backup);
  }
  if (journal.committed) text += fmt::format("{}\n", kCommitLine);
  return text;
}

// A line that is not one of ours, or names a path outside the folder, is not followed.
Journal ReadJournal(std::string_view text) {
  Journal journal;
  for (const std::string_view line : base::SplitLines(text)) {
    const std::vector<std::string_view> fields = base::Split(line, '\t');
    const bool safe = std::ranges::all_of(fields | std::views::drop(1), IsSafeRelativePath);
    if (fields.size() == 1 && fields[0] == kCommitLine) {
      journal.committed = true;
    } else if (safe && fields.size() == 2 && fields[0] == kAddLine) {
      journal.moves.push_back({.target = std::string(fields[1])});
    } else if (safe && fields.size() == 3 && fields[0] == kReplaceLine) {
      journal.moves.push_back({.target = std::string(fields[1]), .backup = std::string(fields[2])});
    }
  }
  return journal;
}

// Whether the path names something: nothing when that can't be told.
std::optional<bool> IsThere(const fs::path& path) {
  const platform::Result<bool> present = platform::IsPresent(path);
  return present ? std::optional(*present) : std::nullopt;
}

std::string NumberedBackup(std::string_view relative, int number) {
  return number < 2 ? fmt::format("{}{}", relative, kBackupSuffix)
                    : fmt::format("{}{}{}", relative, kBackupSuffix, number);
}

enum class EarlierBackups { Delete, Keep };

// The first backup name that is free, or, when asked, that an earlier update left and can be deleted now. A name is
// free only when nothing has it, a link included, since the undo takes whatever has a backup's name for the backup.
// So a deletion is on the disk before the name is given, and a power cut after the journal names it can't bring the
// earlier file back there. Fails when that can't be told, or the deletion can't be put on the disk.
platform::Result<std::string> BackupName(const fs::path& folder, std::string_view relative, EarlierBackups earlier) {
  for (int number = 1;; ++number) {
    std::string backup = NumberedBackup(relative, number);
    const fs::path path = folder / ToPath(backup);
    const platform::Result<bool> present = platform::IsPresent(path);
    if (!present) return present.GetStatus();
    if (!*present) return backup;
    if (earlier == EarlierBackups::Delete && platform::Remove(path)) {
      if (const Status synced = platform::SyncFolder(path.parent_path()); !synced) return synced;
      return backup;
    }
  }
}

// Adds each name once to the list that the next start deletes. The list is written whole, so that a stop never leaves
// a line cut short, which could name another file.
Status RecordLeftovers(const fs::path& folder, const std::vector<std::string>& names) {
  if (names.empty()) return {};
  const fs::path list = folder / kLeftoversFile;
  const platform::Result<std::string> text = base::ReadWholeText(list);
  if (!text && !text.GetStatus().NotFound()) return text.GetStatus();
  std::string lines = text ? *text : std::string();
  std::string added;
  for (const std::string& name : names) {
    if (std::ranges::count(base::SplitLines(lines), name) == 0) added += name + '\n';
  }
  if (added.empty()) return {};
  if (!lines.empty() && !lines.ends_with('\n')) lines += '\n';
  return base::WriteWholeFile(list, lines + added);
}

// After the commit: deletes the earlier files, and lists those still in use, such as the launcher that is running, for
// the next start. The journal goes last, once that is on the disk, so that neither a stop nor a power cut before leaves
// an earlier file for good.
bool FinishCommit(const fs::path& folder, const Journal& journal) {
  std::vector<std::string> leftovers;
  bool flushed = true;
  for (const InstallMove& move : journal.moves) {
    if (move.backup.empty()) continue;
    const fs::path backup = folder / ToPath(move.backup);
    const Status removed = platform::Remove(backup);
    if (removed) flushed &= static_cast<bool>(platform::SyncFolder(backup.parent_path()));
    if (!removed && !removed.NotFound()) leftovers.push_back(move.backup);
  }
  return flushed && RecordLeftovers(folder, leftovers) && platform::Remove(JournalPath(folder));
}

bool IsRunningProgram(const fs::path& path, const fs::path& runningProgram) {
  const std::string a = platform::ToUtf8(path.lexically_normal());
  const std::string b = platform::ToUtf8(runningProgram.lexically_normal());
  return platform::kWindows ? base::EqualsIgnoringCase(a, b) : a == b;
}

// Windows renames a running program but never replaces it, so the new launcher moves itself aside first, as the
// installation moved its old self, and lists that copy for a later start to delete.
Status PutBackUnderRunningProgram(const fs::path& folder, const InstallMove& move) {
  const platform::Result<std::string> aside = BackupName(folder, move.target, EarlierBackups::Keep);
  if (!aside) return aside.GetStatus();
  const fs::path target = folder / ToPath(move.target);
  Status status = RecordLeftovers(folder, {*aside});
  if (status) status = platform::Move(target, folder / ToPath(*aside), {.writeThrough = true});
  if (status) status = platform::Move(folder / ToPath(move.backup), target, {.replace = true, .writeThrough = true});
  // Never leave no launcher at all. A move whose flush failed has taken place all the same; one that did not leaves
  // nothing under the aside name, or the launcher in its place, and this move fails.
  if (!status) std::ignore = platform::Move(folder / ToPath(*aside), target, {.writeThrough = true});
  return status;
}

// Puts the earlier file back over the new one. Where the installation kept it under both names, the rename changes
// nothing and leaves the backup's name, which then goes, on the disk before the journal does.
Status PutBack(const fs::path& folder, const InstallMove& move) {
  const fs::path backup = folder / ToPath(move.backup);
  const Status status = platform::Move(backup, folder / ToPath(move.target), {.replace = true, .writeThrough = true});
  if (!status || IsThere(backup) == false) return status;
  const Status removed = platform::Remove(backup);
  return removed ? platform::SyncFolder(backup.parent_path()) : removed;
}

struct Undoing {
  bool whole = true;
  bool runningProgramPutBack = false;
};

// From the last move to the first: each earlier file goes back over its new one, and each file that the release added
// goes. Every step may be done again after a stop: a backup that is not there was put back already, or never made.
// The journal goes last, and only once everything is back on the disk, so that no power cut leaves it gone before them.
Undoing Undo(const fs::path& folder, const Journal& journal, const fs::path& runningProgram) {
  Undoing undoing;
  for (const InstallMove& move : journal.moves | std::views::reverse) {
    const fs::path target = folder / ToPath(move.target);
    if (move.backup.empty()) {
      const Status removed = platform::Remove(target);
      undoing.whole &= removed ? static_cast<bool>(platform::SyncFolder(target.parent_path())) : removed.NotFound();
      continue;
    }
    const std::optional<bool> backedUp = IsThere(folder / ToPath(move.backup));
    if (backedUp == false) continue;
    // The running program is the new launcher unless its name still leads to the earlier file.
    const bool running = backedUp && IsRunningProgram(target, runningProgram) && platform::Exists(target) &&
                         !platform::IsSameFile(target, folder / ToPath(move.backup));
    const Status back = !backedUp                       ? Status::IoError()
                        : running && platform::kWindows ? PutBackUnderRunningProgram(folder, move)
                                                        : PutBack(folder, move);
    undoing.whole &= static_cast<bool>(back);
    undoing.runningProgramPutBack |= back && running;
  }
  if (undoing.whole) undoing.whole = static_cast<bool>(platform::Remove(JournalPath(folder)));
  return undoing;
}

// Replaces installed files one by one after writing down the plan, and puts them all back on destruction unless the
// new version was committed. Each old file keeps a backup name before its new one comes.
class Replacement {
 public:
  explicit Replacement(const fs::path& folder) : folder_(folder) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  ~Replacement() {
    if (journalWritten_ && !journal_.committed && !leftToNextStart_) std::ignore = Undo(folder_, journal_, {});
  }

  Outcome Install(const std::vector<std::string>& files) {
    if (Outcome error = Plan(files)) return error;
    for (const InstallMove& move : journal_.moves) {
      if (Outcome error = Replace(move)) return error;
    }
    return Commit();
  }

 private:
  // Chooses every backup name and writes the journal, before anything of the installation changes.
  Outcome Plan(const std::vector<std::string>& files) {
    for (const std::string& relative : files) {
      const platform::Result<bool> there = platform::IsPresent(folder_ / ToPath(relative));
      if (!there) return CannotReplace(relative, there.GetStatus());
      platform::Result<std::string> backup =
          *there ? BackupName(folder_, relative, EarlierBackups::Delete) : platform::Result(std::string());
      if (!backup) return CannotReplace(relative, backup.GetStatus());
      journal_.moves.push_back({relative, *std::move(backup)});
    }
    if (!WriteJournal()) return UpdateError{"cannot write " + platform::ToUtf8(JournalPath(folder_))};
    journalWritten_ = true;
    return std::nullopt;
  }

  Outcome Replace(const InstallMove& move) {
    const fs::path target = folder_ / ToPath(move.target);
    // A folder new to the installation is on the disk in its parent before the commit counts on what it holds.
    if (const Status made = platform::CreateFoldersDurably(target.parent_path()); !made) {
      return UpdateError{fmt::format("cannot write {} ({})", move.target, made.Code())};
    }
    if (!move.backup.empty()) {
      if (const Status aside = KeepEarlierFile(target, folder_ / ToPath(move.backup)); !aside) {
        return CannotReplace(move.target, aside);
      }
    }
    // On the disk before the journal's commit says that it is.
    const Status moved = platform::Move(UpdateStagingFolder(folder_) / ToPath(move.target), target,
                                        {.replace = true, .writeThrough = true, .copyAllowed = true});
    if (!moved) return UpdateError{fmt::format("cannot write {} ({})", move.target, moved.Code())};
    return std::nullopt;
  }

  // From the journal's commit line on, the new version is the one to keep.
  Outcome Commit() {
    journal_.committed = true;
    if (WriteJournal()) {
      std::ignore = FinishCommit(folder_, journal_);
      return std::nullopt;
    }
    journal_.committed = false;
    // A write whose flush failed may have put the commit line in the journal all the same, and a stop during the undo
    // would then leave the next start to finish what the undo had half put back. So the undo waits until the journal is
    // the plan again, on the disk; else the next start settles by whichever journal the disk keeps.
    leftToNextStart_ =
        base::ReadWholeText(JournalPath(folder_)).ValueOr({}) != JournalText(journal_) && !WriteJournal();
    return UpdateError{"cannot write " + platform::ToUtf8(JournalPath(folder_))};
  }

  // Gives the earlier file its backup name, on the disk before the new file takes its place. Where a rename replaces
  // even a running program (POSIX), the earlier file keeps its own name too until the new one takes it, so that no stop
  // leaves the installation without it. Windows renames a running program but never replaces it, so there it moves
  // aside.
  static Status KeepEarlierFile(const fs::path& target, const fs::path& backup) {
    if (!platform::kWindows && platform::Link(target, backup)) return platform::SyncFolder(backup.parent_path());
    return platform::Move(target, backup, {.writeThrough = true});
  }

  static UpdateError CannotReplace(const std::string& relative, Status status) {
    return {fmt::format("cannot replace {} ({})", relative, status.Code()),
            status.InUse() ? UpdateFailure::FileInUse : UpdateFailure::Other, relative};
  }

  bool WriteJournal() const {
    return static_cast<bool>(base::WriteWholeFile(JournalPath(folder_), JournalText(journal_)));
  }

  const fs::path& folder_;
  Journal journal_;
  bool journalWritten_ = false;
  bool leftToNextStart_ = false;
};

}  // namespace

fs::path UpdateWorkFolder(const fs::path& launcherFolder) { return launcherFolder / "update"; }

fs::path UpdateStagingFolder(const fs::path& launcherFolder) { return UpdateWorkFolder(launcherFolder) / "files"; }

platform::Result<UpdateWork> UpdateWork::Take(const fs::path& launcherFolder) {
  // A holder that lets go meanwhile removes the folder, which is then made again.
  constexpr int kAttempts = 3;
  const fs::path work = UpdateWorkFolder(launcherFolder);
  Status status;
  for (int attempt = 0; attempt < kAttempts && (attempt == 0 || status.NotFound()); ++attempt) {
    // On the disk in the launcher folder before the journal in it can count.
    status = platform::CreateFoldersDurably(work);
    if (!status) return status;
    platform::Result<FileLock> lock = FileLock::Take(work / kHoldFile);
    if (lock) return UpdateWork(launcherFolder, *std::move(lock));
    status = lock.GetStatus();
  }
  return status;
}

UpdateWork::~UpdateWork() {
  if (!lock_.IsHeld()) return;
  lock_ = {};
  // Only an empty folder goes: another process may hold it by now.
  std::ignore = platform::Remove(UpdateWorkFolder(launcherFolder_));
}

Status UpdateWork::Clear() const {
  const platform::Listing listing = platform::ListFolder(UpdateWorkFolder(launcherFolder_));
  Status first = listing.status;
  for (const platform::FolderEntry& entry : listing.entries) {
    if (entry.name == kHoldFile) continue;
    const Status status = platform::RemoveTree(entry.path);
    if (first) first = status;
  }
  return first;
}

bool IsSafeRelativePath(std::string_view path) {
  return std::ranges::all_of(base::Split(path, '/'), base::WindowsAcceptsName);
}

std::optional<UpdateError> InstallArchive(const UpdateWork& work, const fs::path& archivePath) {
  const fs::path& launcherFolder = work.LauncherFolder();
  ZipArchive archive;
  if (std::string error; !archive.Open(archivePath, error)) return UpdateError{error};
  std::vector<std::string> files;
  if (Outcome error = Stage(archive, UpdateStagingFolder(launcherFolder), files)) return error;
  if (!std::ranges::all_of(kPrograms, [&](std::string_view name) { return std::ranges::count(files, name) > 0; })) {
    return UpdateError{"the archive is not a release of this game"};
  }

  return Replacement(launcherFolder).Install(files);
}

InstallRecovery FinishOrUndoInstall(const fs::path& launcherFolder, const fs::path& runningProgram) {
  if (IsThere(JournalPath(launcherFolder)) == false) return {};
  // A journal that a live process holds is of an installation still under way.
  const platform::Result<UpdateWork> work = UpdateWork::Take(launcherFolder);
  if (!work) return {FileLock::Refused(work.GetStatus()) ? InterruptedInstall::Held : InterruptedInstall::Unsettled};
  const platform::Result<std::string> text = base::ReadWholeText(JournalPath(launcherFolder));
  if (!text) return {text.GetStatus().NotFound() ? InterruptedInstall::None : InterruptedInstall::Unsettled};
  const Journal journal = ReadJournal(*text);
  if (journal.committed) {
    return {FinishCommit(launcherFolder, journal) ? InterruptedInstall::Finished : InterruptedInstall::Unsettled};
  }
  const Undoing undoing = Undo(launcherFolder, journal, runningProgram);
  return {undoing.whole ? InterruptedInstall::Undone : InterruptedInstall::Unsettled, undoing.runningProgramPutBack};
}

std::optional<bool> InstallAwaitsSettling(const fs::path& launcherFolder) {
  return IsThere(JournalPath(launcherFolder));
}

void RemoveUpdateWork(const UpdateWork& work) {
  if (InstallAwaitsSettling(work.LauncherFolder()) == false) std::ignore = work.Clear();
}

void RemoveUpdateLeftovers(const fs::path& launcherFolder) {
  const platform::Result<UpdateWork> work = UpdateWork::Take(launcherFolder);
  if (!work) return;
  RemoveUpdateWork(*work);
  if (InstallAwaitsSettling(launcherFolder) != false) return;
  const fs::path list = launcherFolder / kLeftoversFile;
  // What a stopped rewrite of the list left.
  std::ignore = platform::Remove(platform::WithSuffix(list, ".tmp"));
  const platform::Result<std::string> text = base::ReadWholeText(list);
  if (!text) return;

  // A deletion is on the disk before the list drops its line: a power cut could otherwise bring the leftover back
  // unlisted, for good, and under a name that a later update hands out as free to its new backup.
  std::string kept;
  for (const std::string_view line : base::SplitLines(*text)) {
    if (!IsSafeRelativePath(line)) continue;
    const fs::path leftover = launcherFolder / ToPath(line);
    if (!platform::Exists(leftover)) continue;
    const bool gone = platform::Remove(leftover) && platform::SyncFolder(leftover.parent_path());
    if (!gone) kept += fmt::format("{}\n", line);
  }
  std::ignore = kept.empty() ? platform::Remove(list) : base::WriteWholeFile(list, kept);
}

}  // namespace launcher
