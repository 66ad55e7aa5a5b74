#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "profile_store/installation.h"
#include "profile_store/migration_journal.h"

// How a migration's journal is settled: cleared, or, once it is committed, finished into its profile. The end of every
// migration, and the recovery of one that was stopped. Call each holding the migration lock.
namespace profile_store {

// Whether what the places and the copies hold is compared with the installation: not where each copy was compared with
// its source just now; at a later start, the game, played on its own meanwhile, may have changed the sources.
enum class Sources { JustCompared, CompareAgain };

struct MigrationOutcome {
  MigrationResult result;
  bool cleared = false;  // nothing of the profile had moved, and the work went with the journal
};

// Whether the journal went: what it names is cleared. Otherwise the message, unless it holds an earlier failure, says
// what could not be cleared, and why.
[[nodiscard]] bool ClearMigration(const std::filesystem::path& root, const Journal& journal, std::string& message);

// Where nothing of the profile has moved yet and a place or a copy is no longer as the migration made it, the work is
// cleared. Otherwise each place in turn is made to hold what the installation holds for it, the migration is recorded,
// what waits aside goes, and the journal last. A record that can't be written keeps the journal, so that the next
// start writes it, and so does a clean-up after the record that fails.
[[nodiscard]] MigrationOutcome FinishMigration(const std::filesystem::path& root, const Journal& journal,
                                               Sources sources);

// What a stopped migration left in the store, and what settling it gave.
struct Recovery {
  std::filesystem::path installation;       // of the journal
  std::string profile;                      // into which it copied
  bool settled = false;                     // the journal went
  std::optional<MigrationResult> finished;  // once it had been committed, unless it was cleared
  std::string message;                      // when it could not be settled
};

// Nothing when there is no journal in the store's root.
std::optional<Recovery> Recover(const std::filesystem::path& root);

}  // namespace profile_store
