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
// never touched.
[[nodiscard]] std::optional<UpdateError> InstallArchive(const std::filesystem::path& archive,
                                                        const std::filesystem::path& launcherFolder);

// At start: deletes what an update had to leave, such as the old launcher that was running it.
void RemoveUpdateLeftovers(const std::filesystem::path& launcherFolder);

}  // namespace launcher
