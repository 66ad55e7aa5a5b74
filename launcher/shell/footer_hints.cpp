// Which button does what, for every state of the launcher.

#include "launcher/shell/app.h"
#include "launcher/shell/page_frame.h"
#include "launcher/ui/focus.h"

namespace launcher {
namespace {

using Hints = std::vector<FooterHint>;

// These helpers call Tr at once, so a list keeps the labels of the moment in which it was built.
FooterHint A(Text label) { return {HintGlyph::A, Tr(label)}; }
FooterHint B(Text label = Text::HintBack) { return {HintGlyph::B, Tr(label)}; }
FooterHint X(Text label) { return {HintGlyph::X, Tr(label)}; }
FooterHint Y(Text label = Text::MoreInfo) { return {HintGlyph::Y, Tr(label)}; }
FooterHint LeftRight(Text label) { return {HintGlyph::LeftRight, Tr(label)}; }

// Shared by the Controls page and the pages with settings rows while ui::AnyEditing holds; the
// page's own hints are then replaced, B included.
Hints EditingHints() { return {LeftRight(Text::HintChangeValue), A(Text::Done)}; }

// KeepWhichSaves gets no B hint, as that question is shown without a way to cancel it.
Hints ProfileDialogHints(ProfileDialogMode mode, const FrameFacts& facts) {
  if (mode == ProfileDialogMode::KeepWhichSaves) return {A(Text::HintSelect)};
  Hints hints = {A(Text::CreateProfileButton), LeftRight(Text::HintChoose)};
  if (!facts.creatingFirstProfile) hints.push_back(B(Text::Cancel));
  return hints;
}

// Extraction is offered for a Valid image alone; Waiting and Checking keep A on browsing, and
// Rejected only words it differently. During the installation B cancels while Running, goes back
// in the other unfinished states, and disappears at Done, when A continues.
Hints FirstRunHints(FirstRunStep step, const FrameFacts& facts) {
  switch (step) {
    case FirstRunStep::Welcome: return {A(Text::Continue), B(Text::Quit)};
    case FirstRunStep::IsoFile:
      if (facts.iso == IsoState::Valid) return {A(Text::ExtractAndInstall), X(Text::BrowseForFile), B(Text::SetupBack)};
      return {A(facts.iso == IsoState::Rejected ? Text::ChooseAnotherFile : Text::BrowseForFile), B(Text::SetupBack)};
    case FirstRunStep::Installation:
      if (facts.extraction == ExtractionState::Done) return {A(Text::Continue)};
      return {B(facts.extraction == ExtractionState::Running ? Text::CancelInstallation : Text::SetupBack)};
    case FirstRunStep::Ready: break;
  }
  // Ready leaves the switch and ends here. Without a default case, a compiler can warn when a
  // FirstRunStep is added and not handled.
  return {A(Text::TabPlay), X(Text::ReviewSettings)};
}

// The update hint needs both an update address and an offered version. It goes before B so that
// Quit stays last.
Hints PlayHints(const App& app, const FrameFacts& facts) {
  Hints hints = {A(Text::HintPlay), {HintGlyph::View, Tr(Text::Profile)}};
  if (!app.updateUrl.empty() && facts.offeredVersion) hints.push_back(Y(Text::UpdateBadge));
  hints.push_back(B(Text::Quit));
  return hints;
}

// The removal question is looked at before the focus, so the focused row's own actions are not
// advertised while it waits for an answer.
Hints DlcHints(const FrameFacts& facts) {
  if (facts.dlcRemovalAsked) return {B(Text::Cancel)};
  switch (facts.dlcFocus) {
    case DlcFocus::InstalledCopy: return {A(Text::HintTurnOnOrOff), X(Text::Remove), Y(), B()};
    case DlcFocus::Package: return {A(Text::HintTurnOnOrOff), Y(), B()};
    case DlcFocus::Group:
      // X names the change it brings, not the present state: a group with some packages on and
      // some off is not all on, and so shows TurnAllOn.
      return {A(Text::HintOpenOrClose), X(facts.dlcGroupAllOn ? Text::TurnAllOff : Text::TurnAllOn), Y(), B()};
    case DlcFocus::None: break;
  }
  return {A(Text::HintSelect), Y(), B()};
}

// Without a focused secret achievement, A has nothing to reveal or hide and its hint is left out.
Hints AchievementHints(SecretHint secret) {
  if (secret == SecretHint::None) return {X(Text::HintFilter), B()};
  return {A(secret == SecretHint::Reveal ? Text::HintRevealSecret : Text::HideAgain), X(Text::HintFilter), B()};
}

// X is shown on a pack only; on a pack in preparation A cancels, and elsewhere it selects.
Hints PackHints(ModPackFocus focus) {
  if (focus == ModPackFocus::Pack) return {A(Text::HintTurnOnOrOff), X(Text::DeleteMod), Y(), B()};
  return {A(focus == ModPackFocus::Preparation ? Text::Cancel : Text::HintSelect), Y(), B()};
}

Hints ControlsHints(const FrameFacts& facts) {
  if (ui::AnyEditing()) return EditingHints();
  return {A(facts.microphoneShown ? Text::HintChangeValue : Text::HintReassign), X(Text::HintClear), Y(Text::Tips),
          B()};
}

// An offered version decides A's label first, whether or not the check counts as finished. Without
// one, a finished check gives CheckAgain and anything else CheckForUpdates. With no update address
// A is dropped and only the notes and B remain.
Hints UpdateHints(const App& app, const FrameFacts& facts) {
  if (app.updateUrl.empty()) return {Y(Text::ReleaseNotes), B()};
  const Text check = facts.updateCheckFinished ? Text::CheckAgain : Text::CheckForUpdates;
  return {A(facts.offeredVersion ? Text::UpdateButton : check), Y(Text::ReleaseNotes), B()};
}

Hints PageHints(const App& app, const FrameFacts& facts) {
  switch (app.page) {
    case Page::Play: return PlayHints(app, facts);
    case Page::Dlc: return DlcHints(facts);
    case Page::Achievements: return AchievementHints(facts.secretHint);
    case Page::ModsPacks: return PackHints(facts.modPackFocus);
    case Page::Controls: return ControlsHints(facts);
    case Page::SettingsUpdates: return UpdateHints(app, facts);
    case Page::Profiles: return {A(Text::UseProfile), X(Text::Edit), Y(Text::CreateProfileCard), B()};
    case Page::Profile:
      // The Summary section has no A hint; in the Games section A selects.
      if (app.profileSection == ProfileSection::Summary) return {X(Text::EditProfile), B()};
      return {A(Text::HintSelect), X(Text::EditProfile), B()};
    case Page::ProfileGame: return {A(Text::HintPin), X(Text::HintFilter), B(Text::MyGames)};
    case Page::ProfileEdit:
      return {A(facts.editingNewProfile ? Text::CreateProfileCard : Text::Save), LeftRight(Text::HintChoose),
              B(Text::Cancel)};
    default:
      // Mods and Settings pages without a case of their own share the hints for rows of values.
      // ModsPacks and SettingsUpdates have to keep their cases above, or they would no longer show
      // their own actions.
      if (!IsModsPage(app.page) && !IsSettingsPage(app.page)) return {A(Text::HintSelect), B()};
      return ui::AnyEditing() ? EditingHints() : Hints{A(Text::HintChange), X(Text::HintReset), Y(), B()};
  }
}

}  // namespace

// Runs from the topmost layer down and stops at the first that is open: the question, the info
// panel, the profile dialog, then the first run or the page. A new dialog belongs at the place in
// this order at which it covers the others.
std::vector<FooterHint> FooterHints(const App& app, const FrameFacts& facts) {
  // A question asked from the info panel stands in its place until it is answered.
  if (app.confirmDialog.open) return {{HintGlyph::A, app.confirmDialog.actionLabel.c_str()}, B(Text::Cancel)};
  if (app.infoDialog.open) return {B(Text::Close)};
  if (app.profileDialogMode != ProfileDialogMode::None) return ProfileDialogHints(app.profileDialogMode, facts);
  return app.firstRun ? FirstRunHints(app.firstRunStep, facts) : PageHints(app, facts);
}

}  // namespace launcher
