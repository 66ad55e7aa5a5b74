// What the App does to the shared profile store: loading it, taking in the installation's saves, switching, counting
// play time.

#include <utility>

#include "launcher/content/game_folders.h"
#include "launcher/shell/app.h"
#include "launcher/shell/product.h"
#include "launcher/ui/icons.h"
#include "platform/desktop/desktop.h"
#include "platform/path.h"
#include "platform/system.h"

namespace launcher {
namespace {

using profile_store::PlayerProfile;

constexpr int32_t kGameAccent = 0xE8D21F;

std::string SavesMovedNote(const PlayerProfile& profile) {
  return Format(Text::SavesMovedFile, platform::ToUtf8(profile.folder));
}

}  // namespace

// Before any job of this launcher can run, so that nothing it clears can be work under way; only what processes that
// have ended made in the store is cleared there.
void App::FinishStoppedProfileWork() {
  const profile_store::ProfileStore store = profile_store::LoadStore();
  FinishStoppedProfileCreations(store);
  // The saves are the player's own only in the profile that is current; a failure is told whichever it was.
  if (const auto finished = FinishStoppedMigration(ContentRoot(launcherFolder), store);
      finished && (!finished->ok || finished->cleanupPending || finished->profile == store.current)) {
    ShowMigrationResult(*finished);
  }
}

void App::ReloadProfiles() {
  profilesLoaded = true;
  profileStore = profile_store::LoadStore();
  if (profileStore.readOnly) {
    profileNotice = Tr(Text::ProfilesFromNewerLauncher);
    profileNoticeIsError = true;
  } else if (profileStore.FindCurrent()) {
    PublishGame();
    CheckMigration();
    LoadProfileGames();
  } else {
    OpenFirstProfileDialog();
  }
}

// A write that fails only leaves the shared list with an older entry.
void App::PublishGame() {
  if (profileStore.readOnly || !profileStore.exists) return;
  (void)SaveGame(profileStore, {.titleId = build::kTitleId,
                                .name = kGameTitle,
                                .accent = kGameAccent,
                                .icon = std::string(ui::IconMarkup(ui::Icon::Emblem)),
                                .launcher = platform::ExecutablePath(),
                                .version = kReleaseVersion,
                                .seen = profiles.Now()});
  (void)SaveGameIcon(profileStore, build::kTitleId, base::AsText(achievements.titlePng));
  (void)PublishGameAchievements(profileStore, build::kTitleId, FindAchievementsInfo(launcherFolder));
}

void App::CheckMigration() {
  const PlayerProfile* profile = profileStore.FindCurrent();
  if (!profile || profileStore.readOnly) return;
  const std::filesystem::path userData = ContentRoot(launcherFolder);
  if (IsInstallationMigrated(userData, profileStore)) return;
  profiles.installationData = profile_store::ScanInstallation(userData);
  if (profiles.installationData.Empty()) return;

  if (ProfileHasInstallationData(*profile, profiles.installationData)) {
    profileDialogMode = ProfileDialogMode::KeepWhichSaves;
    profiles.profileDialogShown = false;
  } else {
    CopyInstallationIntoProfile(profile_store::Keep::Installation);
  }
}

void App::CopyInstallationIntoProfile(profile_store::Keep keep) {
  const PlayerProfile* profile = profileStore.FindCurrent();
  if (!profile) return;
  ShowMigrationResult(MigrateInstallation(ContentRoot(launcherFolder), profiles.installationData, *profile, keep,
                                          profileStore, SavesMovedNote(*profile)));
  LoadAchievements();
  LoadProfileGames();
}

void App::ShowMigrationResult(const profile_store::MigrationResult& result) {
  if (result.ok && !result.cleanupPending) {
    profileNotice = Format(Text::SavesMoved, kGameTitle);
  } else if (result.ok) {
    profileNotice = Format(Text::SavesCopiedNotCleared, result.message);
  } else {
    profileNotice = Format(result.recordPending ? Text::SavesCopiedNotRecorded : Text::SavesNotCopied, result.message);
  }
  profileNoticeIsError = !result.ok || result.cleanupPending;
}

void App::WelcomeNewProfile() {
  PublishGame();
  CheckMigration();
  LoadAchievements();
  LoadProfileGames();
}

void App::UseProfile(const std::string& id) {
  PlayerProfile* profile = profileStore.Find(id);
  if (!profile || profileStore.readOnly || id == profileStore.current) return;

  // The game learns from the file whose saves to use, so without it there is no switch.
  std::string previous = std::exchange(profileStore.current, id);
  if (!SaveStoreFile(profileStore, kLauncherVersion)) {
    profileStore.current = std::move(previous);
    ShowError(Format(Text::ProfileNotSaved, "store.toml"));
    return;
  }
  profile->last_used = profiles.Now();
  (void)SaveProfile(profileStore, *profile);  // only the date on its card depends on it

  profileNotice.clear();
  LoadAchievements();
  LoadProfileGames();
  CheckMigration();
}

void App::OpenGameLauncher(const ProfileGame& game) {
  if (game.isThisGame) {
    request = Request::Play;
    return;
  }
  const std::filesystem::path& program = game.game.launcher;
  platform::YieldForeground();
  if (platform::Process::Start(
          {.program = program, .workingFolder = program.parent_path(), .lifetime = platform::Lifetime::Detached})) {
    request = Request::Close;
  } else {
    ShowError(Format(Text::OtherLauncherFailed, game.game.name));
  }
}

void App::StartPlaySession() {
  profiles.playSession.reset();
  if (profileStore.readOnly) return;
  const profile_store::ProfileLocation profile = profile_store::CurrentProfileFolder(ContentRoot(launcherFolder));
  if (profile.ok) profiles.playSession.emplace(profile.folder, profiles.clock());
}

void App::FlushPlaySession() {
  if (profiles.playSession) profiles.playSession->Flush(profiles.clock());
}

void App::EndPlaySession() {
  if (auto session = std::exchange(profiles.playSession, std::nullopt)) session->End(profiles.clock());
}

}  // namespace launcher
