#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_lock.h"

// Puts the files of a verified release archive over the running installation.
namespace launcher {

enum class UpdateFailure : int32_t { Other, NoChecksum, ChecksumDiffers, FileInUse };

struct UpdateError {
  std::string message;  // English
  UpdateFailure kind = UpdateFailure::Other;
  std::string detail;  // for FileInUse, the file's relative path
};

// Where an update keeps its download and unpacks it.
std::filesystem::path UpdateWorkFolder(const std::filesystem::path& launcherFolder);
std::filesystem::path UpdateStagingFolder(const std::filesystem::path& launcherFolder);

// Whether each element between the '/' is a name that Windows takes as it stands.
bool IsSafeRelativePath(std::string_view path);

// The update folder, held by one process at a time: by the update job from its first step to its last, and by a start
// while it settles or clears what a job left. So a second launcher never undoes or clears the work of one that is
// still running. The hold ends with its process, however that ends.
class UpdateWork {
 public:
  // Makes the update folder when it is missing. Fails with a status that FileLock::Refused() tells while another
  // process holds it.
  [[nodiscard]] static platform::Result<UpdateWork> Take(const std::filesystem::path& launcherFolder);

  // Lets go, and removes the update folder if nothing else is left in it.
  ~UpdateWork();
  UpdateWork(UpdateWork&&) = default;
  UpdateWork& operator=(UpdateWork&&) = delete;

  const std::filesystem::path& LauncherFolder() const { return launcherFolder_; }
  // Removes everything in the update folder but the hold itself.
  [[nodiscard]] platform::Status Clear() const;

 private:
  UpdateWork(std::filesystem::path launcherFolder, platform::FileLock lock)
      : launcherFolder_(std::move(launcherFolder)), lock_(std::move(lock)) {}

  std::filesystem::path launcherFolder_;
  platform::FileLock lock_;
};

// Afterwards the installation is the whole new version or, with an error, the whole old one; or, with an error, the
// whole new one with its journal, when its commit could not be put on the disk and the journal not put back either. The
// player's files are never touched. A journal in the update folder lets the next start finish or undo an installation
// that was stopped or left so.
[[nodiscard]] std::optional<UpdateError> InstallArchive(const UpdateWork& work, const std::filesystem::path& archive);

enum class InterruptedInstall {
  None,       // no installation was stopped
  Finished,   // it was stopped after its commit: the new version stays
  Undone,     // it was stopped before: the old version is back
  Unsettled,  // some file could not be put right yet, and the journal waits for the next start
  Held,       // another process, such as a second launcher, works in the update folder: its journal is left to it
};

struct InstallRecovery {
  InterruptedInstall outcome = InterruptedInstall::None;
  // The running program was the new launcher, and has moved itself aside for its old self, now back in its place,
  // which has to take over.
  bool oldLauncherBack = false;
};

// At every start, before anything reads the installation: settles an installation that was stopped, by its journal.
// `runningProgram` is this process's executable, which may be the new launcher of an installation to undo.
[[nodiscard]] InstallRecovery FinishOrUndoInstall(const std::filesystem::path& launcherFolder,
                                                  const std::filesystem::path& runningProgram);

// Whether the update folder holds the journal of an installation still to be settled; nothing when that can't be told.
[[nodiscard]] std::optional<bool> InstallAwaitsSettling(const std::filesystem::path& launcherFolder);
// Empties the update folder unless it holds the journal of an installation still to be settled.
void RemoveUpdateWork(const UpdateWork& work);

// At start: deletes what an update had to leave, such as the old launcher that was running it. Leaves everything while
// another process holds the update folder, and the list while a journal waits: it may name a backup still needed.
void RemoveUpdateLeftovers(const std::filesystem::path& launcherFolder);

}  // namespace launcher
