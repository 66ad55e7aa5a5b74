#pragma once

#include <functional>
#include <optional>
#include <string>

#include "profile_store/profiles.h"

// An installation's own user data, from before there were profiles, and its migration into one.
namespace profile_store {

struct InstallationData {
  std::vector<std::filesystem::path> saves;         // B13EBABEBABEBABE/TITLEID
  std::vector<std::filesystem::path> settings;      // TITLEID/profile/User
  std::vector<std::filesystem::path> achievements;  // achievements/TITLEID.toml

  bool Empty() const { return saves.empty() && settings.empty() && achievements.empty(); }
};

InstallationData ScanInstallation(const std::filesystem::path& userData);

// Whether its migration record names a profile of the store.
bool IsInstallationMigrated(const std::filesystem::path& userData, const ProfileStore& store);

struct ProfileLocation {
  std::filesystem::path folder;
  std::string name;
  bool ok = false;
};

// Where the game keeps its saves: the current profile, unless there is none or the installation still has data of its
// own that was never migrated.
ProfileLocation CurrentProfileFolder(const std::filesystem::path& userData);

// Whether the profile holds files where the installation's saves or settings would go, so the player has to choose.
bool ProfileHasInstallationData(const PlayerProfile& profile, const InstallationData& data);

// Whose data stays where both have some.
enum class Keep : int32_t { Installation = 0, Profile = 1 };

struct MigrationResult {
  bool ok = false;
  int32_t files = 0;    // copied or written into the profile
  std::string message;  // the first failure
};

// Copies the installation's data into the profile and leaves a record, and the note if there is one, beside it. The
// installation's files never change, and the profile's are replaced only after a checked backup. A failure undoes
// nothing but what it had under way; the migration can simply run again. One migration at a time, of any
// installation, copies into the store: while another runs, this one fails.
[[nodiscard]] MigrationResult MigrateInstallation(const std::filesystem::path& userData, const InstallationData& data,
                                                  const PlayerProfile& profile, Keep keep, const ProfileStore& store,
                                                  std::string_view note);

// Whether a migration of the installation is under way, or was stopped and waits to be finished: it is not asked about
// meanwhile. One that failed is not.
bool MigrationUnfinished(const std::filesystem::path& userData);

// What stopped migrations left, unless a migration or a deletion of a profile is under way:
// 1. The temporary files of the journal and the record go.
// 2. The journal's migration is finished with the choice it names, and its result given, when its profile is the
//    current one. While another is current, the journal stays. That of a failed or recorded migration, or of a profile
//    that is gone, goes once what it had under way is cleared; that of a profile that can't be read just now stays.
// 3. The temporary note of a recorded migration gives way to the note, written anew with the text that `noteFor` gives
//    for the recorded profile; that of a migration not recorded, or of a profile that is gone, goes.
// 4. Copies under way in every profile and backup of the store, which a stopped migration of any installation left,
//    are settled: a folder waiting aside comes back unless its copy took its name.
// The launcher calls it once at its start, before it asks whether the installation is migrated.
[[nodiscard]] std::optional<MigrationResult> FinishStoppedMigration(
    const std::filesystem::path& userData, const ProfileStore& store,
    const std::function<std::string(const PlayerProfile&)>& noteFor);

}  // namespace profile_store
