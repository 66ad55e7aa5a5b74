#pragma once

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
  // Not ok, yet every place of the profile holds its copy: only the record could not be written, and the next start of
  // a launcher of the store writes it. Until then the game uses the installation's own data.
  bool recordPending = false;
  // Ok, yet what the migration left could not all be removed after the record (a file held open, say), which the
  // message names: the next start of a launcher of the store tries again, and until then no other migration can run.
  bool cleanupPending = false;
};

// Copies the installation's data into the profile and leaves a record, and the note if there is one, beside it. The
// installation's files never change, and the profile's are replaced only after a checked backup. Until every copy and
// the backup are made and checked, the profile stays as it was; from then on the migration is finished, if need be by
// the next start of a launcher of the store, unless something of the profile or of the installation changed before
// anything of the profile moved: then the work is cleared, and the player asked again. One migration at a time, of any
// installation, copies into the store: while another runs, or what another left can't be settled, this one fails and
// says why.
[[nodiscard]] MigrationResult MigrateInstallation(const std::filesystem::path& userData, const InstallationData& data,
                                                  const PlayerProfile& profile, Keep keep, const ProfileStore& store,
                                                  std::string_view note);

// What FinishStoppedMigration gives: the migration's result, and the profile that it copied into.
struct StoppedMigration : MigrationResult {
  std::string profile;
};

// What a stopped migration of any installation left in the store, unless a migration or a deletion of a profile is
// under way: one stopped before its copies were all made and checked is cleared, so that the player is asked again;
// one stopped after is finished into its profile, whichever is current, or only dropped once that profile is gone.
// Where a place or a copy changed before anything of the profile moved, the work is cleared too and the player asked
// again. Once something may have moved, each place is made to hold what the installation holds now, copied again where
// its copy is gone or no longer the same (where the installation's folder went, the place takes its whole copy or keeps
// what it holds), and whatever stands in its way, or waits aside, and is in no backup moves whole into a backup of its
// own; nothing is deleted that no backup holds.
// Gives the result when the migration was this installation's and had to be finished, or could not be settled. The
// launcher calls it once at its start, before it asks whether the installation is migrated.
[[nodiscard]] std::optional<StoppedMigration> FinishStoppedMigration(const std::filesystem::path& userData,
                                                                     const ProfileStore& store);

}  // namespace profile_store
