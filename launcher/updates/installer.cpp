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
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::File;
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

fs::path FreeBackupName(const fs::path& target) {
  fs::path backup = platform::WithSuffix(target, kBackupSuffix);
  for (int number = 2; platform::Exists(backup) && !platform::Remove(backup); ++number) {
    backup = platform::WithSuffix(target, fmt::format("{}{}", kBackupSuffix, number));
  }
  return backup;
}

// Replaces installed files one by one, and puts them all back on destruction unless it was committed. Each old file is
// moved aside first, which Windows allows even for a running program.
class Replacement {
 public:
  explicit Replacement(const fs::path& folder) : folder_(folder) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  ~Replacement() {
    for (const InstallMove& move : moves_ | std::views::reverse) {
      std::ignore = platform::Remove(move.target);
      if (!move.backup.empty()) std::ignore = platform::Move(move.backup, move.target, {.replace = true});
    }
  }

  Outcome Replace(const std::string& relative) {
    InstallMove move{.target = folder_ / ToPath(relative)};
    std::ignore = platform::CreateFolders(move.target.parent_path());
    Status aside = platform::Examine(move.target, platform::Links::DontFollow).GetStatus();
    if (!aside.NotFound()) {
      move.backup = FreeBackupName(move.target);
      if (aside) aside = platform::Move(move.target, move.backup);
      if (!aside) {
        return UpdateError{fmt::format("cannot replace {} ({})", relative, aside.Code()),
                           aside.InUse() ? UpdateFailure::FileInUse : UpdateFailure::Other, relative};
      }
    }
    moves_.push_back(move);

    const Status moved = platform::Move(UpdateStagingFolder(folder_) / ToPath(relative), move.target,
                                        {.replace = true, .copyAllowed = true});
    if (!moved) return UpdateError{fmt::format("cannot write {} ({})", relative, moved.Code())};
    return std::nullopt;
  }

  // Deletes the old files, and lists those that are still in use for the next start.
  void Commit() {
    std::string leftovers;
    for (const InstallMove& move : std::exchange(moves_, {})) {
      if (move.backup.empty() || platform::Remove(move.backup)) continue;
      leftovers += platform::ToUtf8(move.backup.lexically_relative(folder_)) + '\n';
    }
    std::ranges::replace(leftovers, '\\', '/');
    if (!leftovers.empty()) std::ignore = Write(folder_ / kLeftoversFile, File::Mode::Append, base::AsBytes(leftovers));
  }

 private:
  struct InstallMove {
    fs::path target;
    fs::path backup;  // empty when there was no earlier file
  };

  const fs::path& folder_;
  std::vector<InstallMove> moves_;
};

}  // namespace

fs::path UpdateWorkFolder(const fs::path& launcherFolder) { return launcherFolder / "update"; }

fs::path UpdateStagingFolder(const fs::path& launcherFolder) { return UpdateWorkFolder(launcherFolder) / "files"; }

bool IsSafeRelativePath(std::string_view path) {
  return std::ranges::all_of(base::Split(path, '/'), base::WindowsAcceptsName);
}

std::optional<UpdateError> InstallArchive(const fs::path& archivePath, const fs::path& launcherFolder) {
  ZipArchive archive;
  if (std::string error; !archive.Open(archivePath, error)) return UpdateError{error};
  std::vector<std::string> files;
  if (Outcome error = Stage(archive, UpdateStagingFolder(launcherFolder), files)) return error;
  if (!std::ranges::all_of(kPrograms, [&](std::string_view name) { return std::ranges::count(files, name) > 0; })) {
    return UpdateError{"the archive is not a release of this game"};
  }

  Replacement replacement(launcherFolder);
  for (const std::string& relative : files) {
    if (Outcome error = replacement.Replace(relative)) return error;
  }
  replacement.Commit();
  return std::nullopt;
}

void RemoveUpdateLeftovers(const fs::path& launcherFolder) {
  std::ignore = platform::RemoveTree(UpdateWorkFolder(launcherFolder));
  const fs::path list = launcherFolder / kLeftoversFile;
  const platform::Result<std::string> text = base::ReadWholeText(list);
  if (!text) return;

  std::string kept;
  for (const std::string_view line : base::SplitLines(*text)) {
    if (!IsSafeRelativePath(line)) continue;
    const fs::path leftover = launcherFolder / ToPath(line);
    if (platform::Exists(leftover) && !platform::Remove(leftover)) kept += fmt::format("{}\n", line);
  }
  std::ignore = kept.empty() ? platform::Remove(list) : base::WriteWholeFile(list, kept);
}

}  // namespace launcher
