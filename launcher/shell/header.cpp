/*
 * Draws the header: the title on the left, the avatar and the donate button on the right, and
 * between them the page tabs or, during the first run, its steps. Widths are measured before
 * drawing, as the middle part is centred and the right part grows leftwards. Focusable items add
 * their IDs to app.headerItems in the order in which they are drawn, and the one that stands for
 * the current page sets app.headerFocusId. The table of tabs also gives App::StepPage its order,
 * so moving a tab changes both.
 */
#include <algorithm>
#include <array>
#include <string>

#include "launcher/shell/app.h"
#include "launcher/shell/page_frame.h"
#include "launcher/shell/product.h"
#include "launcher/ui/ui.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr Color kHeaderFill = 0xE00D0A0A;
// The title block's room, and a gap: nothing else starts left of this.
constexpr float kCenterLeftLimit = kFrameMargin + 230 + 24;

struct Tab {
  Text label;
  Page page;
};
// Each page here must be the one that PageGroup returns for its group, since the current tab is
// found by comparing the two.
constexpr std::array<Tab, 6> kTabs = {{
    {Text::TabPlay, Page::Play},
    {Text::TabDlc, Page::Dlc},
    {Text::TabAchievements, Page::Achievements},
    {Text::TabMods, Page::ModsHighway},
    {Text::TabControls, Page::Controls},
    {Text::TabSettings, Page::SettingsDisplay},
}};
constexpr TextStyle kTabLabel{Font::DisplayMedium, 18, 0.02f};
constexpr float kTabPadding = 16;
constexpr float kTabGap = 6;

// In the order of FirstRunStep, whose value is compared with the index in this array.
constexpr std::array kSteps = {Text::StepWelcome, Text::StepIsoFile, Text::StepInstallation, Text::StepReady};
constexpr TextStyle kStepLabel{Font::DisplayMedium, 17, 0.02f};
constexpr float kStepPadding = 6;
constexpr float kStepRadius = 14;
constexpr float kStepLabelGap = 10;
constexpr float kJoinLength = 34;

constexpr float kAvatarSize = 40;
constexpr float kButtonGap = 14;

constexpr ButtonStyle kDonateButton{.kind = ButtonKind::Danger,
                                    .label = {Font::SemiBold, 14},
                                    .height = 36,
                                    .padding = 14,
                                    .rounding = 18,
                                    .icon = Icon::Heart,
                                    .iconStroke = 1.8f};

// Centres the content, but never starts it left of the title's room. In a header from 0 to 1280 at
// scale 1, content 800 wide would start at 240; the limit is the frame margin plus 254, so the
// limit wins and the content moves right of centre. Nothing here limits the right end.
float CenteredStart(const Rect& header, float width) {
  return ui::Snap(std::max(header.Center().x - width / 2, header.x0 + Scaled(kCenterLeftLimit)));
}

void DrawCurrentBar(const Rect& header, float x0, float x1) {
  ui::FillRect({x0, header.y1 - Scaled(3), x1, header.y1}, color::kAccent, 3, ImDrawFlags_RoundCornersTop);
}

void DrawTitle(const App& app, const Rect& header) {
  constexpr TextStyle kTitle{Font::DisplaySemiBold, 17, 0.05f};
  constexpr TextStyle kSecondLine{Font::DisplayMedium, 12, 0.14f};
  constexpr float kPictureSize = 36, kTextWidth = 190, kLineStep = 1.05f, kLineGap = 3;

  const float middle = header.Center().y;
  const Rect picture = Rect::At({header.x0 + Scaled(kFrameMargin), middle - Scaled(kPictureSize / 2)},
                                {Scaled(kPictureSize), Scaled(kPictureSize)});
  app.DrawTitleImage(picture, 20);

  const float titleHeight = Scaled(kTitle.size * kLineStep), secondHeight = Scaled(kSecondLine.size * kLineStep);
  // Centres both lines as one block: 17 and 12 units times 1.05, with 3 between, make 17.85 + 3 +
  // 12.6 = 33.45 units, so the text starts about 16.7 above the middle.
  const ImVec2 top{picture.x1 + Scaled(12), middle - (titleHeight + Scaled(kLineGap) + secondHeight) / 2};
  ui::DrawText(kTitle, top, color::kBright, ui::Ellipsize(kTitle, ui::Uppercase(kGameTitle), Scaled(kTextWidth)),
               titleHeight);
  ui::DrawText(kSecondLine, {top.x, top.y + titleHeight + Scaled(kLineGap)}, color::kSubtle,
               ui::Ellipsize(kSecondLine, "LAUNCHER", Scaled(kTextWidth)), secondHeight);
}

// Needs a current profile, which it dereferences; DrawHeader checks for one first.
void AvatarButton(App& app, const Rect& square) {
  const ImGuiID id = ImGui::GetID("##avatar");
  const ItemBits bits = ui::ItemBehavior(id, square);
  app.headerItems.push_back(id);
  app.DrawProfileAvatar(square.Min(), kAvatarSize, *app.profileStore.FindCurrent());
  // Profile pages have no tab to mark, so a dot under the avatar shows where the player is, and
  // the avatar becomes the header's focus target.
  if (IsProfilePage(app.page)) {
    app.headerFocusId = id;
    ImGui::GetWindowDrawList()->AddCircleFilled({square.Center().x, square.y1 + Scaled(10)}, Scaled(4), color::kAccent,
                                                16);
  }
  if (bits.focused) ui::FocusRingAround(square, kAvatarSize / 2);
  if (bits.pressed) app.GoToProfiles(ui::MouseIdle());
}

// `right` is the button's right edge: a longer translation grows to the left and leaves the
// avatar's place alone.
void DonateButton(App& app, float right, float middle) {
  const char* label = Tr(Text::Donate);
  const ImVec2 position{right - ui::ButtonWidth(kDonateButton, label), middle - Scaled(kDonateButton.height / 2)};
  if (ui::Button("##donate", position, kDonateButton, label)) app.AskOpenUrl(build::kDonationUrl);
  // Has to use the button's string under the same ID stack, or the list would hold an ID that
  // belongs to no item.
  app.headerItems.push_back(ImGui::GetID("##donate"));
}

float TabWidth(const Tab& tab) { return ui::TextWidth(kTabLabel, Tr(tab.label)) + Scaled(2 * kTabPadding); }

void TabButton(App& app, const Tab& tab, const Rect& rect, bool badge) {
  // The string is the same for every tab; the index that DrawTabs pushes makes the ID unique.
  const ImGuiID id = ImGui::GetID("##tab");
  const ItemBits bits = ui::ItemBehavior(id, rect);
  app.headerItems.push_back(id);

  const bool current = PageGroup(app.page) == tab.page;
  // The label's own extent, without the padding. The current tab's bar uses it too and so is as
  // wide as the text, while the whole rect takes the clicks.
  const Rect label = rect.Grown(-Scaled(kTabPadding), 0);
  const Color ink = current ? color::kBright : bits.hovered ? color::kBody : color::kSecondary;
  ui::DrawText(kTabLabel, label.Min(), ink, Tr(tab.label), label.Height());
  if (current) {
    app.headerFocusId = id;
    DrawCurrentBar(rect, label.x0, label.x1);
  }
  if (badge) {
    // A rect without size, grown by 3.5 units each way, becomes a dot of 7 units around this
    // point.
    const ImVec2 center{rect.x1 - Scaled(10), rect.Center().y - Scaled(11)};
    ui::FillRect(Rect::At(center, {}).Grown(Scaled(3.5f)), color::kAccent, 4);
  }
  if (bits.focused) ui::FocusRingAround(rect.Grown(-Scaled(6), -Scaled(18)), 6);
  if (bits.pressed) app.GoToPage(tab.page, ui::MouseIdle());
}

void DrawTabs(App& app, const Rect& header, bool updateOffered) {
  const bool shoulders = !IsProfilePage(app.page);
  // A glyph with the gap that parts it from the tabs, or nothing on profile pages, where the
  // glyphs are not drawn. Total and positions both use it and so stay in agreement.
  const auto shoulderRoom = [&](Action glyph) {
    return shoulders ? ui::PadGlyphWidth(glyph, kHintGlyphSize) + Scaled(kTabGap) : 0;
  };
  // One gap is taken off in advance, because the loop adds one after the last tab as well. Six
  // tabs then have 5 gaps, or 7 when both shoulder glyphs bring theirs.
  float total = shoulderRoom(Action::LB) + shoulderRoom(Action::RB) - Scaled(kTabGap);
  for (const Tab& tab : kTabs) total += TabWidth(tab) + Scaled(kTabGap);

  float x = CenteredStart(header, total);
  const float glyphTop = header.Center().y - Scaled(kHintGlyphSize / 2);
  if (shoulders) ui::DrawPadGlyph(Action::LB, {x, glyphTop}, kHintGlyphSize);
  x += shoulderRoom(Action::LB);
  for (int index = 0; const Tab& tab : kTabs) {
    const Rect rect{x, header.y0, x + TabWidth(tab), header.y1};
    ImGui::PushID(index++);
    TabButton(app, tab, rect, updateOffered && tab.page == Page::SettingsDisplay);
    ImGui::PopID();
    x = rect.x1 + Scaled(kTabGap);
  }
  if (shoulders) ui::DrawPadGlyph(Action::RB, {x, glyphTop}, kHintGlyphSize);
}

// The fixed part is 2 * 6 + 2 * 14 + 10 = 50 units: padding, marker and the gap before the label.
float StepWidth(Text label) {
  return Scaled(2 * kStepPadding + 2 * kStepRadius + kStepLabelGap) + ui::TextWidth(kStepLabel, Tr(label));
}

void DrawStepMarker(ImVec2 center, int step, int current) {
  constexpr TextStyle kNumber{Font::SemiBold, 14};
  constexpr float kRingThickness = 1.5f, kCheckSize = 16;
  constexpr int kSegments = 32;
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (step < current) {
    list->AddCircleFilled(center, Scaled(kStepRadius), color::kFill, kSegments);
    ui::DrawIcon(Icon::Check, center - ImVec2{1, 1} * Scaled(kCheckSize / 2), kCheckSize, color::kSuccess, 2.4f);
    return;
  }
  // The stroke lies around its radius, so that is 14 - 0.75 = 13.25 units, which brings the ring's
  // outer edge level with the filled circle of a finished step.
  list->AddCircle(center, Scaled(kStepRadius - kRingThickness / 2), step == current ? color::kBright : color::kBorder,
                  kSegments, Scaled(kRingThickness));
  const std::string number = std::to_string(step + 1);
  ui::DrawText(kNumber, center - ui::MeasureText(kNumber, number) / 2, step == current ? color::kBright : color::kMuted,
               number);
}

void FirstRunSteps(const Rect& header, int current) {
  // A connecting line with a step's padding at either end, 12 + 34 = 46 units. The total starts at
  // minus one join, since the loop adds one after the last step too.
  const float join = Scaled(2 * kStepPadding + kJoinLength);
  float total = -join;
  for (const Text label : kSteps) total += StepWidth(label) + join;

  const float middle = header.Center().y;
  float x = CenteredStart(header, total);
  for (int step = 0; const Text label : kSteps) {
    const ImVec2 center{x + Scaled(kStepPadding + kStepRadius), middle};
    const float end = x + StepWidth(label);
    DrawStepMarker(center, step, current);
    const Color ink = step < current ? color::kSecondary : step == current ? color::kBright : color::kMuted;
    ui::DrawText(kStepLabel, {center.x + Scaled(kStepRadius + kStepLabelGap), header.y0}, ink, Tr(label),
                 header.Height());
    // The step is raised after the comparison, so code that needs this step's index has to stay
    // above this line.
    if (step++ == current) DrawCurrentBar(header, x, end);
    if (label != kSteps.back()) {
      ui::FillRect(Rect::At({end + Scaled(kStepPadding), middle}, {Scaled(kJoinLength), ui::Hairline()}),
                   color::kBorder);
    }
    x = end + join;
  }
}

}  // namespace

void DrawHeader(App& app, const FrameFacts& facts, const Rect& rect) {
  ui::FillRect(rect, kHeaderFill);
  ui::FillRect({rect.x0, rect.y1 - ui::Hairline(), rect.x1, rect.y1}, color::kHairline);
  DrawTitle(app, rect);

  const float middle = rect.Center().y;
  float right = rect.x1 - Scaled(kFrameMargin);
  // Without an avatar, `right` stays at the margin and the donate button moves into the corner.
  if (!app.firstRun && app.profileStore.FindCurrent()) {
    const float side = Scaled(kAvatarSize);
    AvatarButton(app, Rect::At({right - side, middle - side / 2}, {side, side}));
    right -= side + Scaled(kButtonGap);
  }
  DonateButton(app, right, middle);

  if (app.firstRun) {
    // The enum's values serve as indices: Welcome is 0 and marks the first step.
    FirstRunSteps(rect, static_cast<int>(app.firstRunStep));
  } else {
    DrawTabs(app, rect, facts.offeredVersion.has_value());
  }
}

void App::StepPage(int direction) {
  constexpr auto kCount = static_cast<std::ptrdiff_t>(kTabs.size());
  const auto current = std::ranges::find(kTabs, PageGroup(page), &Tab::page);
  // A profile page has no tab, and lies between the last and the first.
  const std::ptrdiff_t from = current != kTabs.end() ? current - kTabs.begin() : direction > 0 ? -1 : kCount;
  // Adding the count keeps the remainder from going negative: from the first tab, -1 gives (0 - 1
  // + 6) % 6 = 5, the last. From a profile page, +1 gives (-1 + 1 + 6) % 6 = 0 and -1 gives (6 - 1
  // + 6) % 6 = 5. This needs signed arithmetic, hence the ptrdiff_t.
  GoToPage(kTabs[static_cast<std::size_t>((from + direction + kCount) % kCount)].page, true);
}

}  // namespace launcher
