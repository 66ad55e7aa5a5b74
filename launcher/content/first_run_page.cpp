// The first-run set-up, but for its ISO step.

#include <fmt/format.h>

#include "launcher/content/game_folders.h"
#include "launcher/content/setup_layout.h"
#include "launcher/content/size_texts.h"
#include "launcher/shell/product.h"

namespace launcher {
namespace {

using ui::Scaled;

// An estimate for the welcome step, where no image is known yet. StartExtraction goes by the
// listing's own total and a margin instead.
constexpr uint64_t kInstalledGameBytes = 4'918'147'286;
constexpr char kUnknown[] = "—";

// Draws the button in the row's first place, makes it the step's primary one and returns whether
// it was activated. A step should call it for one button only.
bool PrimaryButton(App& app, const SetupLayout& layout, const char* id, Text label) {
  const ImVec2 position = layout.FirstButton(kPrimarySetupButton.height);
  return MakePrimary(app, id, ui::PadButton(id, position, kPrimarySetupButton, Tr(label)).pressed);
}

void DrawRequirements(const App& app, SetupLayout& layout) {
  const uint64_t free = FreeDiskSpace(app.launcherFolder);
  layout.DrawRule();
  DrawSetupFact(layout, Icon::Disc, Tr(Text::YourIso), Format(Text::YourIsoHelp, kGameTitle));
  DrawSetupFact(layout, Icon::Folder, Tr(Text::InstalledBesideLauncher),
                Format(Text::InstalledBesideLauncherHelp, kGameProgram));
  // The colour is merely a warning, and the start button stays usable. The decision falls in
  // StartExtraction, when the size of the chosen image is known.
  DrawSetupFact(layout, Icon::Drive, Tr(Text::FreeSpaceNeeded),
                Format(Text::FreeSpaceNeededHelp, FormatGigabytes(kInstalledGameBytes), FormatGigabytes(free)),
                free < kInstalledGameBytes ? color::kSoftDanger : color::kSecondary);
}

// Just above the buttons, unless the facts reach lower.
void DrawOwnCopyNote(const SetupLayout& layout) {
  constexpr TextStyle kNote{Font::Regular, 14};
  constexpr float kLineStep = 1.4f;
  const char* note = Tr(Text::NoGameFilesIncluded);
  const float height = ui::WrappedTextHeight(kNote, layout.width, kLineStep, note);
  // The lower of two places wins. At a scale of 1, with the buttons at 600 and a note 40 high, the
  // note starts at 600 - 16 - 40 = 544; if the facts end at 560, it starts at 574 instead.
  const float top = std::max(layout.buttonTop - Scaled(16) - height, layout.y + Scaled(14));
  ui::DrawWrappedText(kNote, {layout.left, top}, layout.width, kLineStep, color::kMuted, note);
}

void DrawWelcomeStep(App& app, SetupLayout& layout) {
  DrawSetupHeading(layout, Text::WelcomeTitle, Tr(Text::WelcomeBody));
  layout.Skip(22);
  DrawRequirements(app, layout);
  DrawOwnCopyNote(layout);

  // The new step shows from the next frame on; the rest of this one is still drawn now.
  if (PrimaryButton(app, layout, "##start", Text::SetupStart)) app.GoToFirstRunStep(FirstRunStep::IsoFile);
  const ImVec2 quit = layout.ButtonAfter(kPrimarySetupButton, Text::SetupStart, kSecondarySetupButton.height);
  if (ui::Button("##quit", quit, kSecondarySetupButton, Tr(Text::Quit)) || SetupActionPressed(Action::B)) app.AskQuit();
}

std::string TimeText(const ExtractionProgress& progress, const SpeedMeter& speed) {
  if (progress.state == ExtractionState::Done) return Tr(Text::Finished);
  // The subtraction is unsigned and relies on bytesDone never passing bytesTotal; one byte too
  // many would give an enormous remainder.
  const auto seconds = speed.SecondsFor(progress.bytesTotal - progress.bytesDone);
  // Minutes are not folded into hours: 125 seconds give "02:05" and 3725 give "62:05". A dash
  // stands in while the meter has no answer, which is also the case when no byte is left but the
  // run is not yet done.
  return Format(Text::TimeLeft, seconds ? fmt::format("{:02}:{:02}", *seconds / 60, *seconds % 60) : kUnknown);
}

void DrawProgress(SetupLayout& layout, const ExtractionProgress& progress, const SpeedMeter& speed) {
  constexpr TextStyle kPercent{Font::DisplaySemiBold, 72}, kTime{Font::Regular, 15};
  constexpr float kBarHeight = 8;
  const bool done = progress.state == ExtractionState::Done;
  const bool failed = progress.state == ExtractionState::Failed;
  // A total of 0, as before the first count is known, is raised to 1 to avoid dividing by zero. A
  // finished run counts as full whatever its byte counts say.
  const double fraction =
      done ? 1
           : static_cast<double>(progress.bytesDone) / static_cast<double>(std::max<uint64_t>(progress.bytesTotal, 1));
  // 100 is kept for the state Done. With 1000 of 1000 bytes copied but the run still going, the
  // sum gives 100 and the text says 99.
  const int percent = done ? 100 : std::min(static_cast<int>(100 * fraction), 99);

  const float box = Scaled(kPercent.size);
  ui::DrawText(kPercent, {layout.left, layout.y}, failed ? color::kSoftDanger : color::kBright,
               fmt::format("{} %", percent), box);
  // Finds where the large figure's baseline falls, so that the smaller time text can stand on the
  // same one. With y at 100, a box of 72, a line height of 80 and a baseline 60 below the line's
  // top, it is 100 - 4 + 60 = 156; a time text whose own baseline is 12 down then starts at 144.
  const float baseline = layout.y + (box - ui::LineHeight(kPercent)) / 2 + ui::Baseline(kPercent);
  const std::string time = TimeText(progress, speed);
  ui::DrawText(kTime, {layout.Right() - ui::TextWidth(kTime, time), baseline - ui::Baseline(kTime)}, color::kSecondary,
               time);
  layout.Skip(kPercent.size + 12);

  ui::ProgressBar({layout.left, layout.y, layout.Right(), layout.y + Scaled(kBarHeight)}, static_cast<float>(fraction),
                  color::kFill, failed ? color::kSoftDanger : color::kAccent);
  layout.Skip(kBarHeight);
}

void DrawInstallationHeading(SetupLayout& layout, const ExtractionProgress& progress) {
  if (progress.state == ExtractionState::Done) {
    DrawSetupHeading(layout, Text::ExtractionComplete, Tr(Text::ExtractionCompleteHelp));
  } else if (progress.state == ExtractionState::Failed) {
    DrawSetupHeading(layout, Text::ExtractionFailed,
                     Format(Text::ExtractionFailedDetail, progress.errorPath, progress.error), color::kSoftDanger);
  } else {
    // Idle and Cancelled also end up here, not just Running.
    DrawSetupHeading(layout, Text::Extracting, Tr(Text::ExtractingHelp));
  }
}

// Whether the player leaves an extraction that runs, or has failed.
bool LeaveButton(App& app, const SetupLayout& layout, bool running) {
  ButtonStyle style = kSecondarySetupButton;
  const ImVec2 position = layout.FirstButton(style.height);
  // After a failure, going back is the primary action. While the copy runs the cancel button is
  // not made primary, so the primary press does not end the copy.
  if (!running) return MakePrimary(app, "##back", ui::Button("##back", position, style, Tr(Text::SetupBack)));
  style.kind = ButtonKind::SoftDanger;
  return ui::Button("##cancel", position, style, Tr(Text::CancelInstallation));
}

void DrawInstallationStep(App& app, SetupLayout& layout) {
  // One copy of the progress serves the whole frame. The worker goes on changing the original, and
  // asking again further down could pair a heading with figures or buttons of another state.
  const ExtractionProgress progress = app.setup.extraction.Progress();
  DrawInstallationHeading(layout, progress);
  layout.Skip(30);
  DrawProgress(layout, progress, app.setup.speed);
  layout.Skip(18);
  layout.DrawRule();
  DrawSetupFact(layout, Icon::Folder, Tr(Text::CurrentFileCaption),
                progress.currentFile.empty() ? kUnknown : progress.currentFile);
  DrawSetupFact(layout, Icon::Check, {}, Format(Text::VerifiedIso, kGameTitle));

  if (progress.state == ExtractionState::Done) {
    if (PrimaryButton(app, layout, "##continue", Text::Continue)) app.GoToFirstRunStep(FirstRunStep::Ready);
    // Runs on every frame of the finished step, not just when the player continues, so the flag is
    // what holds back repeated loads.
    if (!app.achievements.requested) app.LoadAchievements();
  } else if (LeaveButton(app, layout, progress.state == ExtractionState::Running) || SetupActionPressed(Action::B)) {
    // Cancel returns only after the roll-back, so this frame waits for the worker. The files of
    // the cancelled run are gone before the ISO step can start another. The check's result is
    // kept, and the same image can be extracted again without a new check.
    app.setup.extraction.Cancel();
    app.GoToFirstRunStep(FirstRunStep::IsoFile);
  }
}

void DrawSuccessBadge(SetupLayout& layout) {
  constexpr float kRadius = 28, kIconSize = 30;
  const ImVec2 center{layout.left + Scaled(kRadius), layout.y + Scaled(kRadius)};
  const float half = Scaled(kIconSize) / 2;
  ImGui::GetWindowDrawList()->AddCircleFilled(center, Scaled(kRadius), ui::WithAlpha(color::kSuccess, 0.16f), 48);
  // The icon's corner lies half its size up and left of the centre, which puts it 28 - 15 = 13
  // units inside the circle's bounds.
  ui::DrawIcon(Icon::Check, center - ImVec2{half, half}, kIconSize, color::kSuccess, 2.4f);
  layout.Skip(2 * kRadius);
}

void DrawReadyStep(App& app, SetupLayout& layout) {
  constexpr PadButtonStyle kReviewButton{.glyph = Action::X};
  DrawSuccessBadge(layout);
  layout.Skip(20);
  DrawSetupHeading(layout, Text::AllSet, Tr(Text::AllSetBody));
  layout.Skip(22);
  layout.DrawRule();
  DrawSetupFact(layout, Icon::Info, {}, Tr(Text::IsoCanBeDeleted));

  // Both buttons end the set-up by clearing firstRun. This one does so even when there is no
  // current profile and no request to play is made.
  if (PrimaryButton(app, layout, "##play", Text::TabPlay)) {
    // Without a profile the pages ask for one first.
    if (profile_store::LoadStore().FindCurrent()) app.request = Request::Play;
    app.firstRun = false;
  }
  const ImVec2 review = layout.ButtonAfter(kPrimarySetupButton, Text::TabPlay, kReviewButton.height);
  if (ui::PadButton("##review", review, kReviewButton, Tr(Text::ReviewSettings)).pressed ||
      SetupActionPressed(Action::X)) {
    app.firstRun = false;
    app.GoToPage(Page::SettingsDisplay, false);
  }
}

}  // namespace

void App::FirstRunPage(ImVec2 size) {
  // Polled before anything is drawn, so that a check finished by now already shows in this frame.
  // This is also what keeps the speed meter supplied during the copy.
  PollFirstRun();
  DrawBackdrop(size, 0);
  SetupLayout layout(size);
  switch (firstRunStep) {
    case FirstRunStep::Welcome: DrawWelcomeStep(*this, layout); break;
    case FirstRunStep::IsoFile: DrawIsoStep(*this, layout); break;
    case FirstRunStep::Installation: DrawInstallationStep(*this, layout); break;
    case FirstRunStep::Ready: DrawReadyStep(*this, layout); break;
  }
  HeaderAndFooter(size);
}

}  // namespace launcher
