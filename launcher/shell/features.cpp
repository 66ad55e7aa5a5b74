// Where the shell calls the features. Wherever several take a turn, they do so in the order that the comment gives.

#include <SDL3/SDL_events.h>

#include <utility>

#include "launcher/controls/game_input.h"
#include "launcher/shell/app.h"
#include "launcher/shell/play_page.h"
#include "launcher/shell/task_wait.h"
#include "launcher/ui/ui.h"

namespace launcher {

// What stopped jobs left of the profiles, before any job starts; unless this is a first run, the profiles and the
// achievements; an update's leftovers; the update check.
void App::StartFeatures() {
  FinishStoppedProfileWork();
  if (!firstRun) {
    ReloadProfiles();
    if (!achievements.requested) LoadAchievements();
  }
  StartUpdates();
}

// Every frame, also during the first run: achievements, the profile's games, the update check, DLC, mod packs.
void App::PollFeatures() {
  PollAchievements();
  PollProfileGames();
  PollUpdateCheck();
  PollDlc();
  PollModPacks();
}

void App::DrawPage() {
  if (IsModsPage(page) || IsSettingsPage(page)) return SettingsPage(pageArea);
  switch (page) {
    case Page::Play: PlayPage(*this, Facts(), pageArea); break;
    case Page::Dlc: DrawDlcPage(pageArea); break;
    case Page::Controls: ControlsPage(pageArea); break;
    case Page::Achievements: AchievementsPage(pageArea); break;
    case Page::Profiles: ProfilesPage(pageArea); break;
    case Page::Profile: ProfilePage(pageArea); break;
    case Page::ProfileGame: ProfileGamePage(pageArea); break;
    case Page::ProfileEdit: ProfileEditPage(pageArea); break;
    default: break;
  }
}

// Under the info and confirm dialogs.
void App::DrawFeatureDialogs(ImVec2 size) { ProfileDialog(size); }

// A disc image on the first run's ISO step, a folder on the DLC page, a pack on the Packs page.
void App::FileDropped(const char* path) {
  if (firstRun) return StartIsoCheck(path);
  if (page == Page::Dlc) SetDlcFolder(path);
  if (page == Page::ModsPacks) StartModPackAdd(path, false);
}

// The key capture, then the controller capture.
bool App::CaptureEvent(const SDL_Event& event) {
  // The stream of an unplugged microphone records silence for ever. The meter opens whichever is there by itself.
  if (event.type == SDL_EVENT_AUDIO_DEVICE_REMOVED && event.adevice.recording) CloseMicrophoneMeter();
  return capture.Swallows(event, CaptureKey(event) || CaptureInput(event));
}

FrameFacts App::Facts() const {
  FrameFacts facts;

  facts.iso = setup.Iso();
  facts.extraction = setup.extraction.Progress().state;
  facts.dlcFocus = dlcPage.focus;
  facts.dlcGroupAllOn = dlcPage.focusAllOn;
  facts.dlcRemovalAsked = dlcPage.removalAsked;

  facts.modPackFocus = mods.modPacksFocus;

  facts.microphoneShown = controls.shown.kind == DeviceCard::Kind::Microphone;
  facts.updateCheckFinished = updates.updateCheck.has_value();
  if (const Release* release = OfferedRelease()) facts.offeredVersion = release->VersionText();
  AddProfileFacts(facts);

  return facts;
}

std::vector<const char*> App::ListBusyReasons() const {
  const auto now = std::chrono::steady_clock::now();
  const std::pair<const char*, bool> conditions[] = {
      {"a key being assigned", capture.Assigning()},
      {"the whammy calibration", capture.calibration != Calibration::Idle},
      {"a focus request", ui::FocusRequestPending()},
      {"an animation", ui::Animating()},
      {"the page's focus", (wantDefaultFocus || defaultFocusNextFrame) && !firstRun},
      {"the controls' focus", controls.focusSectionNext},
      {"a notice", now < capture.noticeUntil},
      {"the Settings rows moving", now < keepAwakeUntil},
      {"the achievements' reading", achievements.task.Running()},
      {"the profile's games", profiles.profileGamesTask.Running()},
      {"the game", gameRunning},
      {"the update check", updates.updateCheckTask.Running()},
      {"an update", updates.update.Status().Running()},
      {"the DLC", dlc.Reading() || dlc.Freeing()},
      {"the mod packs", mods.Busy()},
      {"the microphone's meter", controls.meter.IsOpen()},
      {"GameInput's installer", GameInputState() == GameInputStatus::Installing},
      {"the install", firstRun && setup.Busy()},
  };
  std::vector<const char*> reasons;
  for (const auto& [reason, holds] : conditions) {
    if (holds) reasons.push_back(reason);
  }
  return reasons;
}

void App::SetLanguage(Language newLanguage) {
  language = newLanguage;
  SetActiveLanguage(language);
  if (achievements.requested) LoadAchievements();
  LoadProfileGames();
}

void App::GameStarted() {
  request = Request::None;
  CloseMicrophoneMeter();
  gameRunning = true;
  lastExitCode = 0;
  profileNotice.clear();
  if (profile_store::PlayerProfile* profile = profileStore.FindCurrent(); profile && !profileStore.readOnly) {
    profile->last_used = profiles.Now();
    (void)SaveProfile(profileStore, *profile);  // not worth keeping anyone from playing
  }
  StartPlaySession();
}

void App::GameEnded(int exitCode) {
  request = Request::None;
  gameRunning = false;
  lastExitCode = exitCode;
  EndPlaySession();
  GoToPage(Page::Play, true);
  LoadAchievements();
  LoadProfileGames();
}

// With WaitForTask: achievements, the update check, the ISO check, DLC, the profile's games, mod packs. Jobs with a
// thread of their own stop when the App goes.
void App::WaitForTasks() {
  WaitForTask("the achievements' reading", achievements.task);
  WaitForTask("the update check", updates.updateCheckTask);
  WaitForTask("the ISO check", setup.isoTask);
  dlc.WaitForTasks();
  WaitForTask("the profile's games", profiles.profileGamesTask);
  WaitForModPacks();
}

// While the device and SDL still exist; the App itself outlives both.
void App::ReleaseTextures() {
  titleTexture.reset();
  ReleaseProfileTextures();
}

}  // namespace launcher
