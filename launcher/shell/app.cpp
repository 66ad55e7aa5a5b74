/*
 * Sets up the application object from its settings and command line, and holds the small actions
 * that pages share, such as changing page and saving. Page changes go through GoToPage, which
 * first drops any input still waiting on the old page.
 */
#include "launcher/shell/app.h"

#include <SDL3/SDL_gamepad.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <utility>

#include "launcher/content/game_folders.h"
#include "launcher/shell/arguments.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/product.h"
#include "launcher/ui/focus.h"

namespace launcher {

App::App(LauncherSettings initialSettings, Language initialLanguage, std::string commandLine)
    : settings(std::move(initialSettings)),
      language(initialLanguage),
      launcherFolder(settings.options_path.parent_path()),
      commandLine_(std::move(commandLine)) {
  SetActiveLanguage(language);
  firstRun = !HasGameData(launcherFolder, commandLine_) || commandLine_.find(kFirstRunSwitch) != std::string::npos;
  updateUrl = CommandLineValue(kUpdateUrlSwitch);
  updatedFrom = CommandLineValue(kUpdatedFromSwitch);
  // Comes last, so the features start with the language, firstRun and both update values already
  // set.
  StartFeatures();
}

App::~App() = default;

const char* App::PageName(Page page) {
  // Indexed by the value of Page, so the names must keep the enum's order. A value past the end
  // gives "?".
  constexpr std::array kNames = {
      "Play",
      "DLC",
      "Achievements",
      "Mods: Highway",
      "Mods: Gameplay",
      "Mods: Stage",
      "Mods: Sound",
      "Mods: Tools",
      "Mods: Packs",
      "Controls",
      "Settings: Display",
      "Settings: Graphics",
      "Settings: Effects",
      "Settings: Audio",
      "Settings: Game",
      "Settings: Online",
      "Settings: Updates",
      "Profiles",
      "Profile",
      "Profile: a game",
      "Profile: edit",
  };
  const auto index = static_cast<std::size_t>(page);
  return index < kNames.size() ? kNames[index] : "?";
}

bool App::IsBusy() const { return !ListBusyReasons().empty(); }

std::string App::BusyReasons() const { return fmt::to_string(fmt::join(ListBusyReasons(), ", ")); }

void App::GoToPage(Page target, bool focus) {
  CancelAssignment();
  ui::SetEditing(0);
  page = target;
  // Without focus the flag is left alone, so a request made earlier still stands.
  if (focus) wantDefaultFocus = true;
}

void App::GoToProfiles(bool focus) {
  const profile_store::PlayerProfile* current = profileStore.FindCurrent();
  if (!current) return;
  selectedProfileId = current->id;
  GoToPage(Page::Profiles, focus);
}

Page App::BackPage() const {
  switch (page) {
    case Page::Profile: return Page::Profiles;
    case Page::ProfileGame: return Page::Profile;
    // The edit page can have more than one origin, so its way back is stored rather than fixed
    // here.
    case Page::ProfileEdit: return editReturnPage;
    default: return Page::Play;
  }
}

bool App::ShowsCursor() const { return input.PadInUse() || SDL_HasGamepad(); }

void App::CancelAssignment() { capture.Cancel(); }

void App::SaveOptions() {
  // exchange runs only after a failed write. It returns the old flag while setting it, so the
  // first failure sees false and shows the error, and later ones see true.
  if (!settings.Write() && !std::exchange(saveFailureShown_, true)) {
    ShowError(Format(Text::CouldNotSaveOptions, kOptionsFileName));
  }
}

std::string App::CommandLineValue(std::string_view name) const { return SwitchValue(commandLine_, name); }

}  // namespace launcher
