/*
 * Draws the update card afresh on each call from the app's state. Summarise puts the last check
 * into words and InstallBlock::Of does the same for the update job. UpdateStatusCard measures both
 * first, since the panel lies behind them and needs its height before they are drawn.
 * SummaryHeight and DrawSummary, like Height and Draw of InstallBlock, must therefore agree on
 * gaps, fonts and widths. CardButton is the one part that acts: a press starts an installation or
 * a new check.
 */
#include "launcher/updates/status_card.h"

#include <algorithm>

#include "base/text.h"
#include "launcher/shell/app.h"
#include "launcher/ui/ui.h"
#include "launcher/updates/release_history.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr TextStyle kTitle{Font::SemiBold, 17};
constexpr TextStyle kDetail{Font::Regular, 14};
constexpr TextStyle kButtonLabel{Font::DisplaySemiBold, 24, 0.02f};

constexpr float kMargin = 20;
constexpr float kIconSize = 22;
// 20 + 22 + 14 = 56 units from the card's edge to the text, which leaves 14 between icon and text.
constexpr float kTextInset = kMargin + kIconSize + 14;
constexpr float kDetailLineStep = 1.4f;
constexpr float kInstallGap = 12, kBarGap = 8, kBarHeight = 6;

constexpr float kButtonHeight = 60, kButtonRounding = 12;
constexpr float kGlyphInset = 18, kGlyphSize = 24, kGlyphGap = 12, kLabelInset = 24;
constexpr Color kCheckButtonFill = 0xB30D0A0A, kCheckButtonOutline = 0x2EFFFFFF;

struct Summary {
  std::string title;
  std::string detail;
  Icon icon = Icon::Reload;  // None for the spinner
  Color iconColor = color::kSecondary;
  Color detailColor = color::kSecondary;
};

// With the language's decimal mark, as the other pages write sizes.
std::string Megabytes(uint64_t bytes) { return base::MegabytesText(bytes, *Tr(Text::DecimalSeparator)); }

Summary Summarise(const App& app) {
  const std::optional<UpdateCheck>& check = app.updates.updateCheck;
  // The order of the cases matters. Without an address there is nothing to report, and a running
  // check hides the result of the one before it.
  if (app.updateUrl.empty()) return {Tr(Text::UpdatesTitle), Tr(Text::UpdatesUnavailable)};
  if (app.updates.updateCheckTask.Running()) return {Tr(Text::CheckingTitle), Tr(Text::CheckingHelp), Icon::None};
  if (const Release* release = app.OfferedRelease()) {
    return {Format(Text::NewVersionAvailable, release->VersionText()),
            Format(Text::UpdatePublished, ReleaseDate(*release), Megabytes(release->archiveSize)), Icon::Reload,
            color::kAccent};
  }
  if (!check) return {Tr(Text::UpdatesTitle), Tr(Text::CheckOnOpeningHelp)};
  // This point is reached only when no release is offered, so a check that went well means that
  // the launcher is up to date.
  if (check->ok) return {Tr(Text::AllUpToDate), Tr(Text::LatestVersion), Icon::Check, color::kSuccess};
  // A rate limit has a text of its own; other failures show the error that the check recorded.
  return {Tr(Text::CouldNotCheck),
          check->rateLimited ? Tr(Text::UpdateRateLimited) : Format(Text::UpdateCheckFailed, check->error), Icon::Alert,
          color::kSoftDanger, color::kSoftDanger};
}

float SummaryHeight(const Summary& summary, float width) {
  // One title line, a gap of 4 and the wrapped detail, the same steps that DrawSummary takes.
  return ui::LineHeight(kTitle) + Scaled(4) + ui::WrappedTextHeight(kDetail, width, kDetailLineStep, summary.detail);
}

// `left` is the card's edge, and `width` that of the text column.
void DrawSummary(const Summary& summary, float left, float top, float width) {
  // The icon is centred on the title's line, not on the whole text, so a longer detail does not
  // move it.
  const ImVec2 iconCenter{left + Scaled(kMargin + kIconSize / 2), top + ui::LineHeight(kTitle) / 2};
  if (summary.icon == Icon::None) {
    ui::DrawSpinner(iconCenter, 9);
  } else {
    ui::DrawIcon(summary.icon, iconCenter - ImVec2(1, 1) * Scaled(kIconSize / 2), kIconSize, summary.iconColor);
  }
  const float x = left + Scaled(kTextInset);
  // The title is cut to a single line because SummaryHeight counts just one for it.
  ui::DrawText(kTitle, {x, top}, color::kBright, ui::Ellipsize(kTitle, summary.title, width));
  ui::DrawWrappedText(kDetail, {x, top + ui::LineHeight(kTitle) + Scaled(4)}, width, kDetailLineStep,
                      summary.detailColor, summary.detail);
}

const char* ButtonLabel(const App& app) {
  // CardButton chooses its action by the same call, so the label and what a press does go
  // together.
  if (app.OfferedRelease()) return Tr(Text::UpdateButton);
  return Tr(app.updates.updateCheck ? Text::CheckAgain : Text::CheckForUpdates);
}

// Used both to measure the button and to place its label, so that the label fits whatever the
// width of the pad's glyph.
float LabelOffset() { return Scaled(kGlyphInset + kGlyphGap) + ui::PadGlyphWidth(Action::A, kGlyphSize); }

void CardButton(App& app, const Rect& rect, bool enabled) {
  const char* label = ButtonLabel(app);
  const Release* release = app.OfferedRelease();
  // A disabled button stays an item, so that the focus is still there when the check has finished.
  const ItemBits bits = ui::Item(kUpdateButtonItem, rect);
  if (bits.focused) ui::FocusRingAround(rect, kButtonRounding);
  if (!enabled) {
    ui::FillRect(rect, color::kFill, kButtonRounding);
    ui::DrawCentredText(kButtonLabel, {rect.Center().x, rect.y0}, color::kMuted, label, rect.Height());
    // Leaving here means that a press on the disabled button does nothing.
    return;
  }

  if (release) {
    ui::FillRect(rect, ui::LightenIf(bits.hovered, color::kAccent), kButtonRounding);
  } else {
    ui::Panel(rect, bits.hovered ? color::kFocusWash : kCheckButtonFill, kCheckButtonOutline, kButtonRounding);
  }
  ui::DrawPadGlyph(Action::A, {rect.x0 + Scaled(kGlyphInset), rect.Center().y - Scaled(kGlyphSize / 2)}, kGlyphSize,
                   release != nullptr);
  ui::DrawText(kButtonLabel, {rect.x0 + LabelOffset(), rect.y0}, release ? color::kOnAccent : color::kBright, label,
               rect.Height());

  // Start takes the release by value, so the job does not depend on the check's list, which a
  // later check may replace.
  if (bits.pressed && release) app.updates.update.Start(*release, app.launcherFolder);
  if (bits.pressed && !release) app.CheckForUpdatesNow();
}

std::string FailureReason(const UpdateError& error) {
  switch (error.kind) {
    case UpdateFailure::NoChecksum: return Tr(Text::UpdateNoChecksum);
    case UpdateFailure::ChecksumDiffers: return Tr(Text::UpdateChecksumMismatch);
    case UpdateFailure::FileInUse: return Format(Text::UpdateFileInUse, error.detail);
    // Failures without a translated text show the message that came with the error.
    default: return error.message;
  }
}

// What the card says of the update job: nothing, a line over a progress bar, or a failure.
struct InstallBlock {
  std::string text;
  // Set while the job is under way and after it is done. A text without it is a failure, and
  // neither means that there is nothing to show.
  std::optional<float> progress;

  static InstallBlock Of(const UpdateStatus& status) {
    switch (status.state) {
      case UpdateState::Downloading:
        // An unknown total would mean dividing by zero, so the bar is shown full instead. 25 bytes
        // of 100 give 0.25.
        return {Format(Text::UpdateDownloading, Megabytes(status.bytesReceived), Megabytes(status.bytesTotal)),
                status.bytesTotal == 0 ? 1 : static_cast<float>(status.bytesReceived) / status.bytesTotal};
      case UpdateState::Verifying: return {Tr(Text::UpdateVerifying), 1};
      case UpdateState::Installing:
      // A finished job keeps the installing line and its full bar, so the button stays disabled
      // afterwards too.
      case UpdateState::Done: return {Tr(Text::UpdateInstalling), 1};
      // No progress is given here, which enables the button again for another try.
      case UpdateState::Failed: return {Format(Text::UpdateFailed, FailureReason(status.error))};
      // An idle or cancelled job adds nothing to the card.
      default: return {};
    }
  }

  float Height(float width) const {
    // The text over a bar is held to one line, so the height does not depend on the width: a line
    // plus 12 + 8 + 6 = 26 units.
    if (progress) return ui::LineHeight(kDetail) + Scaled(kInstallGap + kBarGap + kBarHeight);
    return text.empty() ? 0 : ui::WrappedTextHeight(kDetail, width, kDetailLineStep, text) + Scaled(kInstallGap);
  }

  void Draw(ImVec2 position, float width) const {
    // The gap above the block is part of its own height, so the caller places it right at the
    // lower edge of the content.
    position.y += Scaled(kInstallGap);
    if (progress) {
      ui::DrawText(kDetail, position, color::kSecondary, ui::Ellipsize(kDetail, text, width));
      position.y += ui::LineHeight(kDetail) + Scaled(kBarGap);
      ui::ProgressBar(Rect::At(position, {width, Scaled(kBarHeight)}), *progress, color::kFill, color::kAccent);
    } else if (!text.empty()) {
      ui::DrawWrappedText(kDetail, position, width, kDetailLineStep, color::kSoftDanger, text);
    }
  }
};

}  // namespace

float UpdateStatusCard(App& app, ImVec2 position, float width) {
  const Summary summary = Summarise(app);
  // The worker thread changes the status at any time. Taking one copy keeps the height, the button
  // and the drawn text of this call in agreement.
  const InstallBlock install = InstallBlock::Of(app.updates.update.Status());
  const bool hasButton = !app.updateUrl.empty();
  // The width follows the label, which changes with the language and the state. Without an address
  // there is no button, and its zero size leaves the room to the text.
  const ImVec2 button =
      hasButton ? ImVec2(LabelOffset() + ui::TextWidth(kButtonLabel, ButtonLabel(app)) + Scaled(kLabelInset),
                         Scaled(kButtonHeight))
                : ImVec2();

  const float margin = Scaled(kMargin);
  // One margin is the card's right edge and the other the gap before the button. At scale 1, a
  // width of 600 and a button of 200 leave 600 - 56 - 200 - 40 = 304: the text ends at 360 and the
  // button starts at 380.
  const float textWidth = width - Scaled(kTextInset) - button.x - 2 * margin;
  const float textHeight = SummaryHeight(summary, textWidth);
  // The row is as high as the taller of text and button, and both are centred in it.
  const Rect content =
      Rect::At(position + ImVec2(margin, margin), {width - 2 * margin, std::max(textHeight, button.y)});
  const float height = content.Height() + install.Height(content.Width()) + 2 * margin;

  ui::Panel(Rect::At(position, {width, height}), color::kPanel, color::kHairline, 14);
  DrawSummary(summary, position.x, content.Center().y - textHeight / 2, textWidth);
  if (hasButton) {
    // No press is taken during a check or while the job shows a bar. Start would first wait for a
    // running job to end, which would hold up the drawing.
    CardButton(app, Rect::At({content.x1 - button.x, content.Center().y - button.y / 2}, button),
               !app.updates.updateCheckTask.Running() && !install.progress);
  }
  install.Draw({content.x0, content.y1}, content.Width());
  return height;
}

}  // namespace launcher
