/*
 * Runs the release check as a background task and keeps its last result in `updates`, from which
 * OfferedRelease picks something newer than the running version. PollUpdateCheck has to be called
 * repeatedly to take over a finished check.
 */
#include "launcher/updates/updates.h"

#include "launcher/shell/app.h"
#include "launcher/shell/product.h"
#include "platform/clock.h"

namespace launcher {

void App::StartUpdates() {
  RemoveUpdateLeftovers(launcherFolder);
  if (!firstRun && settings.launcher_check_updates) CheckForUpdatesNow();
}

void App::CheckForUpdatesNow() {
  if (!updates.updateCheckTask.Running() && !updateUrl.empty()) updates.updateCheckTask.Start(FetchReleases, updateUrl);
}

void App::PollUpdateCheck() {
  const auto failed = [this](const char* what) { updates.updateCheck = UpdateCheck{.error = what}; };
  if (std::optional<UpdateCheck> check = updates.updateCheckTask.Poll(failed)) {
    updates.updateCheck = std::move(check);
    if (updates.updateCheck->ok) {
      // A failed check leaves the time of the last good one as it was.
      settings.launcher_last_update_check = platform::UnixTime();
      SaveOptions();
    }
  }
  // A request that is already pending is not overwritten.
  if (updates.update.Status().state == UpdateState::Done && request == Request::None) request = Request::CloseForUpdate;
}

const Release* App::OfferedRelease() const {
  if (!updates.updateCheck) return nullptr;
  return updates.updateCheck->NewerRelease(ParseVersion(kReleaseVersion), settings.launcher_beta_updates);
}

}  // namespace launcher
