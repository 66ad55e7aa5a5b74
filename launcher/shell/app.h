#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/content/dlc.h"
#include "launcher/content/dlc_page.h"
#include "launcher/content/first_run.h"
#include "launcher/controls/controls_state.h"
#include "launcher/controls/input_capture.h"
#include "launcher/mods/mods.h"
#include "launcher/profile_pages/profile_state.h"
#include "launcher/settings/settings.h"
#include "launcher/settings/settings_page.h"
#include "launcher/shell/dialogs.h"
#include "launcher/shell/focus_section.h"
#include "launcher/shell/frame_facts.h"
#include "launcher/shell/input_source.h"
#include "launcher/shell/page.h"
#include "launcher/texts/texts.h"
#include "launcher/ui/d3d.h"
#include "launcher/ui/geometry.h"
#include "launcher/updates/updates.h"
#include "profile_store/profiles.h"

struct SDL_Window;
union SDL_Event;

namespace launcher {

// What a page asks of the frame loop.
enum class Request { None, Play, Close, CloseForUpdate };

// The launcher's one application object, a façade: the shell's state, and one member a feature. A feature's methods
// are defined in its own folder, and shell/features.cpp is the one place where the shell calls them.
// Only the UI thread touches it; background work is polled.
class App {
 public:
  App(LauncherSettings initialSettings, Language initialLanguage, std::string commandLine);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- For the frame loop
  void Frame(ImVec2 size);
  // True when the event is consumed and must not reach ImGui.
  bool HandleEvent(const SDL_Event& event);
  // Something animates or runs, so frames must keep coming.
  [[nodiscard]] bool IsBusy() const;
  [[nodiscard]] std::string BusyReasons() const;
  void GameStarted();
  void GameEnded(int exitCode);
  void WaitForTasks();
  void ReleaseTextures();
  [[nodiscard]] static const char* PageName(Page page);

  // --- For the pages
  // With `focus`, the new page's default item gets the focus.
  void GoToPage(Page target, bool focus);
  // Opens the profile pages on the current profile.
  void GoToProfiles(bool focus);
  void StepPage(int direction);
  [[nodiscard]] Page BackPage() const;
  // Moves the focus up or down between the sections, listed top to bottom; true when it took the move.
  bool StepSectionFocus(std::span<const FocusSection> sections) const;
  // Whether a focus that the launcher places by itself should show the navigation cursor.
  [[nodiscard]] bool ShowsCursor() const;
  void CancelAssignment();

  // The first failure of a run shows an error box; later ones are silent.
  void SaveOptions();
  void SetLanguage(Language newLanguage);
  // What follows a switch such as "--launcher_update_url="; empty when it is absent.
  [[nodiscard]] std::string CommandLineValue(std::string_view name) const;

  // Replaces an open info dialog.
  void ShowInfo(std::string kicker, std::string title, std::string body, std::vector<std::string> points = {});
  // Dropped while another question is open.
  void Confirm(std::string title, std::string body, std::string actionLabel, std::function<void()> action);
  void AskOpenUrl(std::string address);
  void AskQuit();

  // --- The page frame
  void DrawBackdrop(ImVec2 size, float dimming) const;
  void DrawPageBackdrop(ImVec2 size) const;
  void HeaderAndFooter(ImVec2 size);
  // From inside a modal popup, which would otherwise leave the page's hints showing.
  void RedrawFooter(ImVec2 size) const;
  void DrawTitleImage(const ui::Rect& rect, float iconSize) const;
  [[nodiscard]] FrameFacts Facts() const;

  // --- Settings and Mods pages (settings/)
  void SettingsPage(const ui::Rect& area);
  // While a control waits for a key, takes the keyboard's, the mouse's and the pads' buttons. True when consumed.
  bool CaptureKey(const SDL_Event& event);
  // Binds it to the waiting control, ends the wait and saves.
  void AssignCapturedKey(std::string_view alternative);

  // --- Controllers and instruments (controls/)
  void ControlsPage(const ui::Rect& area);
  // After any page: lets a calibration's result run out, and closes a meter that the frame did not show.
  void FinishControlsFrame();
  void CloseMicrophoneMeter();
  // While a button waits or a calibration runs, takes what the player presses. True when consumed.
  bool CaptureInput(const SDL_Event& event);
  // Gives it to the waiting button, ends the wait and saves.
  void AssignButton(RemapSource source);
  // The same for as long as the App lives.
  [[nodiscard]] const std::string& ControllerKey(SDL_JoystickID id);

  // --- First run and DLC (content/)
  // Draws the whole window, with its own backdrop, header and footer.
  void FirstRunPage(ImVec2 size);
  void PollFirstRun();
  void GoToFirstRunStep(FirstRunStep step);
  // Does nothing off the ISO step, or while a check is under way.
  void StartIsoCheck(std::string_view path);
  void BrowseForIso();
  // Of the image that passed the check, unless there is too little space for it.
  void StartExtraction();
  void PollDlc();
  void SetDlcFolder(std::string_view path);
  void DrawDlcPage(const ui::Rect& area);

  // --- Mod packs (mods/)
  void ModPacksCategory(const ui::Rect& area);
  void StartModPacksScan();
  // Takes the chosen file and whatever work has ended, whichever page shows.
  void PollModPacks();
  // An archive, a folder or a mod.toml. Does nothing while an addition runs.
  void StartModPackAdd(const std::string& path, bool replace);
  // A pack that needs preparing comes on once that is done.
  void SwitchModPack(size_t index, bool on);
  void DeleteModPack(size_t index);
  void WaitForModPacks();

  // --- Profiles and achievements (profile_pages/)
  // While a reading runs, another follows it. Without a list, a reading runs the game hidden to get one.
  void LoadAchievements();
  void PollAchievements();
  void TakeTitleImage(TitleImage image);
  // Does nothing without a current profile.
  void LoadProfileGames();
  void PollProfileGames();
  void AddProfileFacts(FrameFacts& facts) const;

  // These three make the texture on first use; null when there is no picture.
  [[nodiscard]] d3d::Texture AchievementIcon(size_t index);
  [[nodiscard]] static d3d::Texture AchievementIconTexture(ProfileGame& game, size_t index);
  [[nodiscard]] d3d::Texture AvatarTexture(const profile_store::PlayerProfile& profile);
  void ForgetAvatarTexture(const std::string& profileId);
  void ReleaseProfileTextures();

  // What stopped jobs left in the store and the installation; once, at the start.
  void FinishStoppedProfileWork();
  void ReloadProfiles();
  // Describes this game to the other launchers.
  void PublishGame();
  // Takes the installation's own saves into the current profile, or asks when that has some already.
  void CheckMigration();
  void CopyInstallationIntoProfile(profile_store::Keep keep);
  void ShowMigrationResult(const profile_store::MigrationResult& result);
  // Brings everything up to date with a profile that has just been made, and so is current.
  void WelcomeNewProfile();
  // When the store can't record the switch, the old profile stays and an error box says so.
  void UseProfile(const std::string& id);
  // Plays this game; for another, starts its launcher and closes this one.
  void OpenGameLauncher(const ProfileGame& game);

  void StartPlaySession();
  void FlushPlaySession();
  void EndPlaySession();

  // These two open the edit page, unless the store is read-only.
  void EditCurrentProfile();
  void NewProfile();
  void OpenFirstProfileDialog();
  void ProfileDialog(ImVec2 size);
  void AchievementsPage(const ui::Rect& area);
  void ProfilesPage(const ui::Rect& area);
  void ProfilePage(const ui::Rect& area);
  void ProfileSummary(const ui::Rect& area);
  void ProfileGamesSection(const ui::Rect& area);
  void ProfileGamePage(const ui::Rect& area);
  void ProfileEditPage(const ui::Rect& area);
  void DrawProfileAvatar(ImVec2 position, float size, const profile_store::PlayerProfile& profile);

  // --- Updates (updates/)
  void StartUpdates();
  // Does nothing while a check is under way, or without an address.
  void CheckForUpdatesNow();
  // Takes a finished check, and turns a finished installation into the request to restart.
  void PollUpdateCheck();
  // Valid until the next check's result is taken.
  [[nodiscard]] const Release* OfferedRelease() const;

  // --- The shell's state
  LauncherSettings settings;
  Language language;
  std::filesystem::path launcherFolder;
  SDL_Window* window = nullptr;

  Page page = Page::Play;
  Request request = Request::None;
  ui::Rect pageArea;  // between header and footer
  InfoDialog infoDialog;
  ConfirmDialog confirmDialog;
  InputSource input;

  // The next two are cleared before a page is drawn. The default item gets the focus when the page opens (the first
  // focusable one, unless the page names another); B moves the focus to the back item before it leaves the page.
  ImGuiID defaultFocusId = 0;
  ImGuiID backFocusId = 0;
  ImGuiID headerFocusId = 0;  // where Up leads from the top of the page
  std::vector<ImGuiID> headerItems;
  bool wantDefaultFocus = true;
  bool defaultFocusNextFrame = false;
  // Frames keep coming until then, for the Settings rows' movement.
  std::chrono::steady_clock::time_point keepAwakeUntil;

  bool gameRunning = false;
  int lastExitCode = 0;

  bool firstRun = false;
  FirstRunStep firstRunStep = FirstRunStep::Welcome;

  std::string updateUrl;    // empty: never check
  std::string updatedFrom;  // set when an update started this launcher

  profile_store::ProfileStore profileStore;
  bool profilesLoaded = false;
  std::string profileNotice;  // shown on the Play page
  bool profileNoticeIsError = false;
  ProfileDialogMode profileDialogMode = ProfileDialogMode::None;
  std::string selectedProfileId;
  ProfileSection profileSection = ProfileSection::Summary;
  Page editReturnPage = Page::Profiles;
  d3d::OwnedTexture titleTexture;

  // --- The features' state, destroyed from the last to the first
  AchievementsState achievements;
  ProfilesState profiles;
  SettingsPageState settingsPage;
  InputCapture capture;
  ControlsState controls;
  Updates updates;
  FirstRun setup;
  Dlc dlc{launcherFolder};
  DlcPageState dlcPage;
  Mods mods;

 private:
  // features.cpp
  void StartFeatures();
  void PollFeatures();
  void DrawPage();
  void DrawFeatureDialogs(ImVec2 size);
  void FileDropped(const char* path);
  bool CaptureEvent(const SDL_Event& event);
  [[nodiscard]] std::vector<const char*> ListBusyReasons() const;

  // app_window.cpp
  void LauncherWindow(ImVec2 size);
  void DrawPageInFrame(ImVec2 size);
  void RouteBetweenHeaderAndPage();
  void HandleShortcuts();
  void RunShortcut();
  void GoBack();
  void PlaceDefaultFocus();

  // dialogs.cpp
  void DrawInfoDialog(ImVec2 size);
  void DrawConfirmDialog(ImVec2 size);

  std::string commandLine_;
  std::optional<Page> drawnGroup_;
  int focusWaitFrames_ = 0;
  bool popupWasOpen_ = false;
  bool saveFailureShown_ = false;
};

}  // namespace launcher
