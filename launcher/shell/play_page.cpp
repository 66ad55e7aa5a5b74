/*
 * Draws the start page from the app's state and the frame's facts, and turns presses into calls on
 * App. The layout is worked out from the bottom edge upwards: first the summary strip, then the
 * Play button above it, then the title above that; the notice alone hangs from the top. Pressing
 * Play only records a request, and the other buttons ask App for a page or for quitting. The logs
 * folder is the exception, opened directly from its notice.
 */
#include "launcher/shell/play_page.h"

#include <fmt/format.h>

#include <algorithm>

#include "launcher/shell/app.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/product.h"
#include "launcher/ui/ui.h"

namespace launcher {
namespace {

using ui::Scaled;

// Sizes here are unscaled and go through Scaled where they become pixels; font and icon sizes are
// passed on as they are.
constexpr float kSideMargin = 56;
constexpr float kStripHeight = 44;
constexpr float kStripRounding = 12;
constexpr float kPlayHeight = 64;
constexpr float kIconSize = 18;

constexpr TextStyle kPartText{Font::Medium, 15};
constexpr float kPartPadding = 16;
constexpr float kPartIconGap = 8;

constexpr ButtonStyle kQuitButton{.label = {Font::SemiBold, 16}, .height = 48, .padding = 24, .rounding = 12};

// One short fact of the strip at the bottom.
struct SummaryPart {
  Icon icon;
  std::string text;
  std::optional<Page> target;  // where it can be changed
};

// Centers on the row's height only; x is already the icon's left edge in pixels.
void DrawCenteredIcon(Icon icon, float x, const Rect& row, float size, Color color, float stroke = 2) {
  ui::DrawIcon(icon, {x, row.Center().y - Scaled(size / 2)}, size, color, stroke);
}

// True when its action is chosen.
bool NoticeBar(const Rect& rect, bool error, std::string_view text, std::string_view action = {}) {
  constexpr TextStyle kText{Font::Medium, 14}, kAction{Font::SemiBold, 14};
  const Color accent = error ? color::kSoftDanger : color::kSuccess;
  const float textLeft = rect.x0 + Scaled(48);
  const float textEnd = textLeft + ui::TextWidth(kText, text);
  const float actionWidth = ui::TextWidth(kAction, action) + Scaled(20);
  // The action sits at the right end unless the text reaches too far, and then it is pushed along.
  // At scale 1, take a bar from 56 to 676 and an action 100 wide: text ending at 404 leaves it at
  // 560, while text ending at 604 moves it to 628.
  const float actionLeft = std::max(rect.x1 - Scaled(16) - actionWidth, textEnd + Scaled(24));

  // Some translations are longer than the bar.
  Rect bar = rect;
  // In the second case above the bar grows to 628 + 100 + 16 = 744; in the first it stays at 676.
  bar.x1 = std::max(rect.x1, (action.empty() ? textEnd : actionLeft + actionWidth) + Scaled(16));
  ui::Panel(bar, error ? color::kDangerFill : color::kSuccessFill, ui::WithAlpha(accent, 0.55f), 10);
  DrawCenteredIcon(error ? Icon::Alert : Icon::Check, rect.x0 + Scaled(16), rect, 20, accent);
  ui::DrawText(kText, {textLeft, rect.y0}, color::kBright, text, rect.Height());
  // Without an action no link is submitted, and the result is false.
  return !action.empty() &&
         ui::Link("notice", {actionLeft, rect.Center().y - ui::LineHeight(kAction) / 2}, action, kAction.size);
}

// Large codes are the system's, which everyone knows in hexadecimal.
std::string ExitCodeText(int exitCode) {
  // The cast makes negative codes large: -1073741819 becomes 0xC0000005, while 3 stays "3".
  const auto code = static_cast<std::uint32_t>(exitCode);
  return code < 0x10000 ? std::to_string(code) : fmt::format("0x{:08X}", code);
}

// Shows at most one notice. A failed game comes before a profile notice, and that before the news
// of an update, so a lower one stays hidden until those above it are cleared.
void Notice(App& app, const Rect& rect) {
  if (app.lastExitCode != 0) {
    if (NoticeBar(rect, true, Format(Text::GameClosedWithError, ExitCodeText(app.lastExitCode)),
                  Tr(Text::OpenLogsFolder))) {
      OpenWithShell(app.launcherFolder / "logs");
    }
  } else if (!app.profileNotice.empty()) {
    NoticeBar(rect, app.profileNoticeIsError, app.profileNotice);
  } else if (!app.updatedFrom.empty()) {
    if (NoticeBar(rect, false, Format(Text::UpdatedToVersion, kReleaseVersion), Tr(Text::SeeWhatsNew))) {
      app.GoToPage(Page::SettingsUpdates, false);
    }
  }
}

// Stacks upwards from the Play button. With playTop at 484 and scale 1, the tagline starts at 440
// and the title at 336, which leaves 8 between the title's box and the tagline.
void DrawTitle(float left, float playTop) {
  constexpr TextStyle kTitle{Font::DisplayBold, 96, 0.01f}, kSubtitle{Font::Regular, 18};
  const float subtitleTop = playTop - Scaled(44);
  ui::DrawText(kTitle, {left - Scaled(4), subtitleTop - Scaled(8 + kTitle.size)}, color::kBright,
               ui::Uppercase(kGameTitle), Scaled(kTitle.size));
  ui::DrawText(kSubtitle, {left, subtitleTop}, color::kBody, Tr(Text::Tagline));
}

// Returns the button's rectangle.
Rect PlayButton(App& app, ImVec2 position) {
  constexpr TextStyle kLabel{Font::DisplaySemiBold, 28, 0.02f};
  constexpr float kGlyphSize = 28, kRounding = 14;
  const char* label = Tr(Text::TabPlay);
  const float glyphOffset = Scaled(20);
  // The button is as wide as its glyph and its translated label need, so the caller places Quit by
  // the returned rectangle.
  const float labelOffset = glyphOffset + ui::PadGlyphWidth(Action::A, kGlyphSize) + Scaled(14);
  const Rect rect = Rect::At(position, {labelOffset + ui::TextWidth(kLabel, label) + Scaled(30), Scaled(kPlayHeight)});

  // The ID depends on ImGui's current ID stack, so it is taken here, where the button is
  // submitted, and the same value serves both the item and the app.
  app.defaultFocusId = ImGui::GetID("##play");
  const ItemBits bits = ui::ItemBehavior(app.defaultFocusId, rect);
  // Applies to the last submitted item, so it has to follow ItemBehavior directly.
  ImGui::SetItemDefaultFocus();
  ui::FillRect(rect, ui::LightenIf(bits.hovered, color::kAccent), kRounding);
  ui::DrawPadGlyph(Action::A, {rect.x0 + glyphOffset, rect.Center().y - Scaled(kGlyphSize / 2)}, kGlyphSize, true);
  ui::DrawText(kLabel, {rect.x0 + labelOffset, rect.y0}, color::kOnAccent, label, rect.Height());
  if (bits.focused) ui::FocusRingAround(rect, kRounding);
  if (bits.pressed) app.request = Request::Play;
  return rect;
}

// Anchored at its right edge, so a longer label extends it to the left. At scale 1 the fixed part
// is 32 + 18 + 20 + 16 = 86, to which the label's width is added.
void UpdateButton(App& app, std::string_view version, float right, float top) {
  constexpr TextStyle kLabel{Font::SemiBold, 15};
  constexpr float kPadding = 16, kGap = 10, kArrowSize = 16;
  const std::string label = Format(Text::UpdateToVersion, version);
  const float width = Scaled(2 * kPadding + kIconSize + 2 * kGap + kArrowSize) + ui::TextWidth(kLabel, label);
  const Rect rect{right - width, top, right, top + Scaled(kStripHeight)};

  const ItemBits bits = ui::Item("##update", rect);
  ui::Panel(rect, ui::WithAlpha(color::kAccent, bits.hovered ? 0.16f : 0.08f),
            ui::WithAlpha(color::kAccent, bits.hovered ? 0.9f : 0.6f), kStripRounding);
  DrawCenteredIcon(Icon::Reload, rect.x0 + Scaled(kPadding), rect, kIconSize, color::kAccent);
  ui::DrawText(kLabel, {rect.x0 + Scaled(kPadding + kIconSize + kGap), rect.y0}, color::kBright, label, rect.Height());
  DrawCenteredIcon(Icon::ArrowRight, rect.x1 - Scaled(kPadding + kArrowSize), rect, kArrowSize, color::kBody);
  if (bits.focused) ui::FocusRingAround(rect, kStripRounding);
  // The Y action works without focus on the button, but not while a popup is open, which may use
  // the same press itself.
  if (bits.pressed || (ui::ActionPressed(Action::Y) && !ui::AnyPopupOpen())) app.GoToPage(Page::SettingsUpdates, true);
}

// A frame rate that is not among kFrameRateChoices is left out, and the resolution stands alone.
std::string DisplaySummary(const LauncherSettings& settings) {
  std::string resolution = SizeText(settings.Resolution());
  if (std::ranges::count(kFrameRateChoices, settings.sl2_frame_rate) == 0) return resolution;
  return fmt::format("{} · {} FPS", resolution, settings.sl2_frame_rate);
}

// The order here is the order on the strip, from left to right. The achievements part is missing
// when there is no count; the other two are always there.
std::vector<SummaryPart> SummaryParts(const App& app, const FrameFacts& facts) {
  std::vector<SummaryPart> parts;
  const auto& last = facts.lastPlay;
  parts.push_back(
      {Icon::Clock, last ? Format(Text::LastSession, last->date, last->totalTime) : Tr(Text::NotPlayedYet)});
  if (const auto& count = facts.achievements) {
    parts.push_back(
        {Icon::Trophy, Format(Text::AchievementProgress, count->unlocked, count->total), Page::Achievements});
  }
  parts.push_back({Icon::Sliders, DisplaySummary(app.settings), Page::SettingsDisplay});
  return parts;
}

// Both the strip's total and each part's place come from this width, so they agree. At scale 1 it
// is 32 + 18 + 8 = 58 plus the text.
float PartWidth(const SummaryPart& part) {
  return Scaled(2 * kPartPadding + kIconSize + kPartIconGap) + ui::TextWidth(kPartText, part.text);
}

void DrawPart(App& app, const SummaryPart& part, const Rect& rect) {
  // A part without a target submits no item, so it can't be hovered, focused or pressed. The
  // dereference below relies on a default ItemBits being unpressed.
  const ItemBits bits = part.target ? ui::Item("##part", rect) : ItemBits();
  DrawCenteredIcon(part.icon, rect.x0 + Scaled(kPartPadding), rect, kIconSize, color::kMuted, 1.75f);
  ui::DrawText(kPartText, {rect.x0 + Scaled(kPartPadding + kIconSize + kPartIconGap), rect.y0},
               bits.hovered ? color::kBright : color::kBody, part.text, rect.Height());
  if (bits.focused) ui::FocusRingAround(rect.Grown(-Scaled(4)), 8);
  if (bits.pressed) app.GoToPage(*part.target, ui::MouseIdle());
}

void SummaryStrip(App& app, const std::vector<SummaryPart>& parts, ImVec2 position) {
  constexpr float kStripPadding = 4, kDividerInset = 13;
  // Starts as the padding of both ends and grows by every part: at scale 1, parts of 200, 150 and
  // 180 give 8 + 530 = 538.
  Rect strip = Rect::At(position, {Scaled(2 * kStripPadding), Scaled(kStripHeight)});
  for (const SummaryPart& part : parts) strip.x1 += PartWidth(part);
  ui::Panel(strip, color::kStrip, color::kHairline, kStripRounding);

  float x = strip.x0 + Scaled(kStripPadding);
  for (int index = 0; const SummaryPart& part : parts) {
    // Dividers stand between parts, so the first part has none at its left.
    if (index > 0) {
      ui::FillRect(Rect{x, strip.y0, x + ui::Hairline(), strip.y1}.Grown(0, -Scaled(kDividerInset)), color::kHairline);
    }
    // Every part uses the label "##part", so the index is what keeps their IDs apart.
    ImGui::PushID(index++);
    DrawPart(app, part, {x, strip.y0, x + PartWidth(part), strip.y1});
    ImGui::PopID();
    x += PartWidth(part);
  }
}

}  // namespace

// With the area ending at 668 and scale 1, the strip starts at 596 and Play at 596 - 112 = 484.
// Play is 64 high, which leaves a gap of 48 above the strip.
void PlayPage(App& app, const FrameFacts& facts, const Rect& area) {
  const float left = area.x0 + Scaled(kSideMargin);
  const float stripTop = area.y1 - Scaled(72);
  const float playTop = stripTop - Scaled(48 + kPlayHeight);

  Notice(app, Rect::At({left, area.y0 + Scaled(28)}, {Scaled(620), Scaled(52)}));
  DrawTitle(left, playTop);
  const Rect play = PlayButton(app, {left + Scaled(2), playTop});
  // Quit is lower than Play in height, so it is centered on Play's middle: 64 against 48 puts it 8
  // further down.
  const ImVec2 quit{play.x1 + Scaled(18), play.Center().y - Scaled(kQuitButton.height / 2)};
  if (ui::Button("##quit", quit, kQuitButton, Tr(Text::Quit))) app.AskQuit();
  if (facts.offeredVersion) UpdateButton(app, *facts.offeredVersion, area.x1 - Scaled(kSideMargin), stripTop);
  SummaryStrip(app, SummaryParts(app, facts), {left, stripTop});
}

}  // namespace launcher
