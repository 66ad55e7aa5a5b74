#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// Afterwards the installation is the whole new version or, with an error, the whole old one. The player's files are
// never touched. A journal in the update folder lets the next start finish or undo an installation that was stopped.
[[nodiscard]] std::optional<UpdateError> InstallArchive(const std::filesystem::path& archive,
                                                        const std::filesystem::path& launcherFolder);

enum class InterruptedInstall {
  None,       // no installation was stopped
  Finished,   // it was stopped after its commit: the new version stays
  Undone,     // it was stopped before: the old version is back
  Unsettled,  // some file could not be put right yet, and the journal waits for the next start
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

// Whether the update folder holds the journal of an installation still to be settled (or can't tell).
[[nodiscard]] bool InstallAwaitsSettling(const std::filesystem::path& launcherFolder);
// Removes the update folder unless it holds the journal of an installation still to be settled.
void RemoveUpdateWork(const std::filesystem::path& launcherFolder);

// At start: deletes what an update had to leave, such as the old launcher that was running it.
void RemoveUpdateLeftovers(const std::filesystem::path& launcherFolder);

}  // namespace launcher
