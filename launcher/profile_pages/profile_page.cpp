// The current player's page: a header, and under it the summary or the list of games.

#include <fmt/format.h>

#include "launcher/profile_pages/page_parts.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

using namespace page_parts;

// Returns its left edge.
float EditButton(App& app, float right, float top) {
  constexpr PadButtonStyle kStyle = SmallPadButton(Action::X);
  const char* label = Tr(Text::EditProfile);
  // The button is right-aligned and its width depends on the language, so its left edge is worked
  // out here and handed on to bound the tabs.
  const float left = right - ui::PadButtonWidth(kStyle, label);
  const bool pressed = ui::PadButton("##profile_edit", {left, top}, kStyle, label, !app.profileStore.readOnly).pressed;
  // Reads the ID of the last item submitted, so nothing may be drawn between the button and this
  // line.
  app.defaultFocusId = ImGui::GetItemID();
  if (pressed || PageActionPressed(Action::X)) app.EditCurrentProfile();
  return left;
}

// Between the glyphs of the shoulder buttons. Returns its left edge.
float SectionTabs(ProfileSection& section, float right, float middle) {
  constexpr float kGlyph = 22, kGlyphGap = 14;
  constexpr TabRowStyle kStyle;
  const TextTab tabs[] = {{.label = Tr(Text::ProfileSummary)}, {.label = Tr(Text::MyGamesTab)}};
  // Measured from right to left, since only the right edge is fixed, then drawn from left to
  // right.
  const float rightGlyph = right - ui::PadGlyphWidth(Action::RB, kGlyph);
  const float tabsLeft = rightGlyph - Scaled(kGlyphGap) - TabRowWidth(kStyle, tabs);
  const float leftGlyph = tabsLeft - Scaled(kGlyphGap) - ui::PadGlyphWidth(Action::LB, kGlyph);

  Row(leftGlyph, middle).Glyph(Action::LB, kGlyph);
  // TabRow() changes an index, so the section is converted there and back. The order of `tabs`
  // must therefore match the values of ProfileSection.
  auto active = static_cast<size_t>(section);
  TabRow("##section", tabsLeft, middle, kStyle, tabs, active);
  section = static_cast<ProfileSection>(active);
  Row(rightGlyph, middle).Glyph(Action::RB, kGlyph);
  return leftGlyph;
}

void DrawLevel(ImVec2 position, uint32_t gamerscore) {
  // The bar shows progress within the level. A gamerscore of 250 is level 3 with 50 of 100 XP, so
  // the bar is half full.
  const uint32_t xp = gamerscore % kXpPerLevel;
  Row(position.x, position.y + ui::LineHeight(kStrongDetail) / 2)
      .Text(kStrongDetail, color::kBody, Format(Text::ProfileLevel, LevelOf(gamerscore)))
      .Skip(12)
      .Bar(160, static_cast<float>(xp) / kXpPerLevel)
      .Skip(12)
      .Text(kDetail, color::kMuted, fmt::format("{} / {} XP", xp, kXpPerLevel));
}

void DrawIdentity(App& app, const profile_store::PlayerProfile& profile, ImVec2 corner, float right) {
  app.DrawProfileAvatar({corner.x, corner.y + Scaled(22)}, 80, profile);
  // The portrait's 80 units and a gap of 20. Name and motto are both held to `right`, where the
  // tabs begin.
  const float left = corner.x + Scaled(100);
  Row(left, corner.y + Scaled(14 + kPageTitleHeight / 2)).TextUpTo(right, kPageTitle, color::kBright, profile.name);
  ui::DrawText(kParagraph, {left, corner.y + Scaled(64)}, color::kSecondary,
               ui::Ellipsize(kParagraph, profile.motto, right - left));
  DrawLevel({left, corner.y + Scaled(94)}, AchievementTotals(app.profiles.profileGames).gamerscore);
}

}  // namespace

void App::ProfilePage(const Rect& area) {
  const profile_store::PlayerProfile* profile = profileStore.FindCurrent();
  // Without a current profile there is nothing to show, and the code below dereferences the
  // pointer.
  if (!profile) return GoToPage(Page::Play, true);

  const Rect content = area.Grown(-Scaled(kPageMargin), 0);
  // The header is laid out from the right: each part returns its left edge, which limits the next.
  // The name comes last and gets the room that is left.
  const float buttonLeft = EditButton(*this, content.x1, area.y0 + Scaled(32));
  const float tabsLeft = SectionTabs(profileSection, buttonLeft - Scaled(40), area.y0 + Scaled(54));
  DrawIdentity(*this, *profile, content.Min(), tabsLeft - Scaled(24));

  // Read after the tabs have been drawn, so a switch of section takes effect in the same frame.
  if (profileSection == ProfileSection::Games) {
    ProfileGamesSection({content.x0, area.y0 + Scaled(160), content.x1, area.y1 - Scaled(20)});
  } else {
    ProfileSummary({content.x0, area.y0 + Scaled(142), content.x1, area.y1 - Scaled(28)});
  }
}

}  // namespace launcher
