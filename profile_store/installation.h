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
// again. One that failed is not.
bool MigrationUnfinished(const std::filesystem::path& userData);

// What a stopped migration left, unless another migration is under way: the journal's migration is finished with the
// choice the journal names, and its result given, when its profile is the current one; otherwise what it left under way
// goes, and the player is asked again. The temporary files of the journal and the record go; the temporary note of a
// recorded migration gives way to the note, written anew with the text that `noteFor` gives for the recorded profile,
// and that of a migration not recorded goes; the current profile gets back a folder that a stopped migration of another
// installation left aside. What belongs to a profile that can't be read just now stays for a later start. The launcher
// calls it once at its start, before it asks whether the installation is migrated.
[[nodiscard]] std::optional<MigrationResult> FinishStoppedMigration(
    const std::filesystem::path& userData, const ProfileStore& store,
    const std::function<std::string(const PlayerProfile&)>& noteFor);

}  // namespace profile_store
