/*
 * Brings a pack's results up to date on a worker thread while the owner polls a copy of the
 * status. Start ends any earlier run and launches Run, which carries out one Work and turns its
 * Outcome into the final status. Work first goes through all patch headers to list what is out of
 * date, then applies those patches one by one and saves the prepared list after each. The two
 * threads share stop_, an atomic that carries the cancel request, and status_, which is guarded by
 * lock_. thread_ has no guard, so Start and Cancel belong to a single calling thread.
 */
#include "launcher/mods/preparation.h"

#include <chrono>
#include <optional>
#include <vector>

#include "base/safe_names.h"
#include "launcher/content/game_folders.h"
#include "launcher/mods/pack_files.h"
#include "launcher/mods/prepared_list.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// The defaults describe a failure that points to no pack state, so an ending that gives just a
// message is already a complete failure.
struct Outcome {
  PreparationState state = PreparationState::Failed;
  ModPackState kind = ModPackState::Ready;
  std::string detail;
  std::string message;
};

// What a stage gives: the run's end, or nothing to go on.
using Ending = std::optional<Outcome>;

struct WorkItem {
  std::string relative;
  PatchHeader header;

  // A base of 300 bytes and a result of 500 count as 800, since ApplyPatch reports both the bytes
  // it checks and those it writes.
  [[nodiscard]] uint64_t Bytes() const { return AddSizes(header.baseSize, header.resultSize); }
};

// What can't be examined might be one.
bool MayBeLink(const fs::path& path) {
  // Following the link would describe where it leads instead of the link itself. An error other
  // than "not found" counts as a link, so doubt stops the write.
  const auto info = platform::Examine(path, platform::Links::DontFollow);
  return info ? info->type == platform::FileType::Link : !info.GetStatus().NotFound();
}

// Climbs from the target towards the pack folder, which itself is not examined: for P/x/a.mid it
// looks at P/x/a.mid, then P/x. The second loop condition ends the climb at the root if the pack
// folder is not met on the way.
bool LinkInTheWay(const fs::path& packFolder, const fs::path& target) {
  for (fs::path level = target; level != packFolder && level.has_relative_path(); level = level.parent_path()) {
    if (MayBeLink(level)) return true;
  }
  return false;
}

// Links of these names go too, since a write would pass through them to wherever they lead.
void DeleteLeftovers(const fs::path& packFolder) {
  (void)platform::Remove(platform::WithSuffix(PreparedListPath(packFolder), ".tmp"));
  (void)platform::WalkTree(PackFilesFolder(packFolder), [](const platform::FolderEntry& entry) {
    if (entry.type != platform::FileType::Folder && IsPartialOutput(entry.name)) (void)platform::Remove(entry.path);
    return true;
  });
}

}  // namespace

// One run of the job.
class ModPackPreparation::Work {
 public:
  Work(ModPackPreparation& job, const fs::path& launcherFolder, const std::string& pack)
      : job_(job),
        packFolder_(ModsFolder(launcherFolder) / platform::ToPath(pack)),
        gameDataFolder_(GameDataRoot(launcherFolder)) {}

  Outcome Do() {
    if (gameDataFolder_.empty()) return {.message = "the game files were not found"};
    // Must come before the cleanup, which deletes files found below this folder.
    if (MayBeLink(PackFilesFolder(packFolder_))) return {.message = "the pack's files folder is a link"};
    DeleteLeftovers(packFolder_);
    prepared_ = ReadPreparedList(packFolder_);
    if (Ending ending = FindWork()) return *ending;

    for (size_t index = 0; index < items_.size(); ++index) {
      // Catches a stop between two patches. During a patch, ReportProgress passes it on.
      if (job_.stop_) return {PreparationState::Cancelled};
      Announce(index);
      if (Ending ending = Apply(items_[index])) return *ending;
      // Each patch reports its bytes from zero, so the finished ones are added up here: after an
      // item of 800 bytes, 100 bytes into the next one show as 900.
      bytesBefore_ = AddSizes(bytesBefore_, items_[index].Bytes());
    }
    return {PreparationState::Done};
  }

 private:
  // Every header is checked before any patch is applied.
  Ending FindWork() {
    const auto patches = ListPatches(packFolder_);
    if (!patches) return Failure(ModPackState::Unreadable, "patches", "its patches folder could not be read");
    uint64_t total = 0;
    for (const std::string& relative : *patches) {
      const std::optional<PatchHeader> header = ReadPatchHeader(PatchPath(packFolder_, relative));
      if (!header) return Failure(ModPackState::Unusable, relative, "not a patch");
      if (header->resultSize > kLargestPatchResult) {
        return Failure(ModPackState::Unusable, relative, kPatchResultTooLarge);
      }
      // A patch whose game file is thought to differ stays in the list, so that ApplyPatch checks
      // the base and supplies the message for the failure.
      if (PatchStatus(packFolder_, gameDataFolder_, relative, *header, prepared_) == PatchState::UpToDate) continue;
      total = AddSizes(total, items_.emplace_back(relative, *header).Bytes());
    }
    // Taken after the headers and stamps have been read, so that Status doesn't wait for the disk.
    const std::lock_guard lock(job_.lock_);
    job_.status_.fileCount = items_.size();
    job_.status_.bytesTotal = total;
    return std::nullopt;
  }

  void Announce(size_t index) {
    const std::lock_guard lock(job_.lock_);
    job_.status_.fileIndex = index;
    job_.status_.currentFile = items_[index].relative;
  }

  bool ReportProgress(uint64_t bytes) {
    const std::lock_guard lock(job_.lock_);
    job_.status_.bytesDone = AddSizes(bytesBefore_, bytes);
    return !job_.stop_;
  }

  Ending Apply(const WorkItem& item) {
    const fs::path target = PatchResultPath(packFolder_, item.relative);
    if (!base::StaysInsideFolder(item.relative) || LinkInTheWay(packFolder_, target)) {
      return Outcome{.detail = item.relative, .message = "a link in the way of " + platform::ToUtf8(target)};
    }
    const fs::path patch = PatchPath(packFolder_, item.relative);
    const fs::path gameFile = PatchBasePath(gameDataFolder_, item.relative);
    const PatchResult result =
        ApplyPatch(gameFile, patch, target, [this](uint64_t bytes) { return ReportProgress(bytes); });
    // Looked at before the result, because a cancelled ApplyPatch would otherwise be reported as a
    // failure. A patch that finished just as the stop came is not recorded and will be applied
    // again.
    if (job_.stop_) return Outcome{PreparationState::Cancelled};

    if (result.ok) {
      prepared_.Record(item.relative, {FileStamp::Of(patch), item.header.resultSize, result.resultSha256});
      // A result without a saved record would be made again by the next run, so failing to save
      // ends this one.
      if (WritePreparedList(packFolder_, prepared_)) return std::nullopt;
      return Outcome{.detail = item.relative,
                     .message = "cannot write " + platform::ToUtf8(PreparedListPath(packFolder_))};
    }
    if (result.baseMismatch) {
      // Both stamps are kept so that PatchStatus can report the mismatch without hashing, until
      // either file changes.
      prepared_.Record(item.relative, PreparedList::Differs{FileStamp::Of(patch), FileStamp::Of(gameFile)});
      (void)WritePreparedList(packFolder_, prepared_);  // unrecorded, it is only found out again
      return Failure(ModPackState::GameFileDiffers, item.relative, result.message);
    }
    // Without the damaged flag the cause lies outside the pack, so the kind stays Ready.
    return Failure(result.damaged ? ModPackState::Unusable : ModPackState::Ready, item.relative, result.message);
  }

  static Outcome Failure(ModPackState kind, std::string detail, std::string message) {
    return {PreparationState::Failed, kind, std::move(detail), std::move(message)};
  }

  ModPackPreparation& job_;
  const fs::path packFolder_;
  const fs::path gameDataFolder_;
  // Read once at the start, then changed in memory and written out whole after each record.
  PreparedList prepared_;
  std::vector<WorkItem> items_;
  uint64_t bytesBefore_ = 0;  // of the items finished
};

// The old thread must be joined first: assigning to a joinable std::thread ends the program, and
// clearing stop_ earlier could make the old run miss its cancellation. The lock is held while the
// thread starts, so the new run can't touch the status before it says Running.
void ModPackPreparation::Start(fs::path launcherFolder, std::string pack) {
  Cancel();
  stop_ = false;
  const std::lock_guard lock(lock_);
  status_ = {.state = PreparationState::Running, .pack = pack};
  thread_ = std::thread(&ModPackPreparation::Run, this, std::move(launcherFolder), std::move(pack));
}

// Must not be called with lock_ held, since the worker needs that lock to finish and the join
// would wait forever. Without a thread, it just sets the flag.
void ModPackPreparation::Cancel() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

ModPackPreparationStatus ModPackPreparation::Status() const {
  const std::lock_guard lock(lock_);
  return status_;
}

void ModPackPreparation::Run(const fs::path& launcherFolder, const std::string& pack) {
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome;
  // An exception that leaves a thread's function ends the program. If Do throws, outcome still has
  // its defaults and so stands for a failure.
  try {
    outcome = Work(*this, launcherFolder, pack).Do();
  } catch (const std::exception& exception) {
    outcome.message = exception.what();
  }

  const std::lock_guard lock(lock_);
  // A finished run shows full counts, even 0 of 0 when nothing needed work. Other endings leave
  // the counts where the run stopped.
  if (outcome.state == PreparationState::Done) {
    status_.fileIndex = status_.fileCount;
    status_.bytesDone = status_.bytesTotal;
  }
  status_.state = outcome.state;
  status_.kind = outcome.kind;
  status_.detail = std::move(outcome.detail);
  status_.message = std::move(outcome.message);
  status_.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace launcher
