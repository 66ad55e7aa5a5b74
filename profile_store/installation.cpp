#include "profile_store/installation.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/utf8.h"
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
using platform::ListFolder;
using platform::ToUtf8;

constexpr std::string_view kRecordFile = "profile_migration.toml";
constexpr std::string_view kNoteFile = "SAVES MOVED.txt";

// A folder of the installation, and its place relative to the profile's folder.
struct FolderCopy {
  fs::path source;
  fs::path place;
};

std::vector<FolderCopy> FolderCopies(const InstallationData& data) {
  std::vector<FolderCopy> copies;
  for (const fs::path& saves : data.saves) copies.push_back({saves, kSavesFolder / saves.filename()});
  for (const fs::path& user : data.settings) {
    copies.push_back({user, user.parent_path().parent_path().filename() / "profile"});
  }
  return copies;
}

// Each step gives false after it has put its failure into the result.
class Migration {
 public:
  Migration(const PlayerProfile& profile, Keep keep, const ProfileStore& store)
      : profile_(profile),
        keep_(keep),
        backupFolder_(
            store.root / "backups" /
            platform::ToPath(platform::FormatLocalTime(platform::UnixTime(), "%Y%m%d-%H%M%S ") + profile.id)) {}

  MigrationResult Run(const fs::path& userData, const InstallationData& data) {
    result_.ok = std::ranges::all_of(FolderCopies(data), [this](const auto& copy) { return CopyIntoProfile(copy); }) &&
                 std::ranges::all_of(data.achievements, [this](const auto& file) { return MergeUnlocks(file); }) &&
                 WriteRecord(userData);
    return result_;
  }

 private:
  bool Fail(std::string message) {
    result_.message = std::move(message);
    return false;
  }

  bool Write(const fs::path& path, std::string_view text) {
    return WriteFileAtomically(path, text) || Fail("write " + ToUtf8(path));
  }

  bool CopyChecked(const fs::path& source, const fs::path& target, int32_t& files) {
    return CopyTree(source, target, files, result_.message) && VerifyCopy(source, target, result_.message);
  }

  bool CopyIntoProfile(const FolderCopy& copy) {
    const fs::path target = profile_.folder / copy.place;
    const auto info = platform::Examine(target, platform::Links::DontFollow);
    if (!info && !info.GetStatus().NotFound()) return Fail(DescribeFailure(target, info.GetStatus()));
    if (info && info->type == FileType::Link) return Fail(ToUtf8(target) + ": it is a link");

    const platform::Result<bool> occupied = ExamineForFiles(target);
    if (!occupied) return Fail(DescribeFailure(target, occupied.GetStatus()));
    if (*occupied && keep_ == Keep::Profile) return true;
    if (*occupied && !BackUpAndRemove(copy.place)) return false;
    return CopyChecked(copy.source, target, result_.files);
  }

  bool BackUpAndRemove(const fs::path& place) {
    const fs::path folder = profile_.folder / place;
    int32_t files = 0;
    if (!CopyChecked(folder, backupFolder_ / place, files)) return false;
    const platform::Status removed = platform::RemoveTree(folder);
    return removed || Fail("delete " + DescribeFailure(folder, removed));
  }

  bool MergeUnlocks(const fs::path& source) {
    const fs::path target = profile_.folder / kAchievementsFolder / source.filename();
    std::optional<UnlockState> state = ParseUnlockState(target);
    if (!state) return Fail("read " + ToUtf8(target));
    const std::optional<UnlockState> installation = ParseUnlockState(source);
    if (!installation) return Fail("read " + ToUtf8(source));

    MergeUnlockState(*state, *installation);
    if (!Write(target, FormatUnlockState(*state))) return false;
    ++result_.files;
    return true;
  }

  bool WriteRecord(const fs::path& userData) {
    const std::string text = fmt::format(
        "# This installation's saves, settings and achievements were copied into a profile of the launchers\n"
        "# (Portdeck's profile_store); the game uses that profile's now. They stay here as they were.\n"
        "profile = {}\n"
        "folder = {}\n"
        "date = {}\n"
        "files = {}\n",
        TomlQuote(profile_.id), TomlQuote(ToUtf8(profile_.folder)), platform::UnixTime(), result_.files);
    return Write(userData / kRecordFile, text);
  }

  const PlayerProfile& profile_;
  Keep keep_;
  fs::path backupFolder_;
  MigrationResult result_;
};

}  // namespace

InstallationData ScanInstallation(const fs::path& userData) {
  InstallationData data;
  if (userData.empty()) return data;
  for (const FolderEntry& entry : ListFolder(userData / kSavesFolder).entries) {
    if (IsTitleIdName(entry.name) && FolderHasFiles(entry.path)) data.saves.push_back(entry.path);
  }
  for (const FolderEntry& entry : ListFolder(userData).entries) {
    const fs::path user = entry.path / "profile" / "User";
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
  MigrationResult result = Migration(profile, keep, store).Run(userData, data);
  if (result.ok && !note.empty()) {
    std::ignore = WriteFileAtomically(userData / kNoteFile, fmt::format("{}{}", base::kByteOrderMark, note));
  }
  return result;
}

}  // namespace profile_store
