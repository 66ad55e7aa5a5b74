// The Achievements tab: this game's list as a grid of cards, with the selected one's details below.

#include <fmt/format.h>

#include <algorithm>

#include "launcher/profile_pages/page_parts.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

using namespace page_parts;

constexpr TextStyle kName{Font::SemiBold, 17};
constexpr float kCardRounding = 14;

// A revealed id matters just while the achievement is locked, since Secret is false once it is
// unlocked.
bool Hidden(const AchievementsState& state, const Achievement& achievement) {
  return achievement.Secret() && !state.revealed.contains(achievement.id);
}

// The view may point into the achievement's label, so it must not outlive the achievement.
std::string_view NameOf(const Achievement& achievement, bool hidden) {
  return hidden ? Tr(Text::SecretAchievement) : std::string_view(achievement.label);
}

std::string_view DescriptionOf(const AchievementsState& state, const Achievement& achievement) {
  if (Hidden(state, achievement)) return Tr(Text::SecretAchievementHelp);
  // A locked achievement that gets here unrevealed is no secret, so it shows how to earn it. A
  // revealed secret shows the full description instead, as an unlocked one does. An empty hint
  // falls back to that description too.
  const bool howToGetIt = !achievement.Unlocked() && !state.revealed.contains(achievement.id);
  return howToGetIt && !achievement.unachieved_description.empty() ? achievement.unachieved_description
                                                                   : achievement.description;
}

void DrawEmptyState(const Rect& area) {
  constexpr TextStyle kHeading{Font::SemiBold, 18};
  constexpr float kTrophy = 40, kHeadingGap = 18, kBodyGap = 8;
  const char* body = Tr(Text::NoAchievementsYetHelp);
  const float width = Scaled(520);
  // The block is measured before drawing so that it can be centered: 40 + 18 + 8 units, one
  // heading line and the wrapped body. The body must be measured with the width and line step it
  // is drawn with.
  const float height = Scaled(kTrophy + kHeadingGap + kBodyGap) + ui::LineHeight(kHeading) +
                       ui::WrappedTextHeight(kParagraph, width, kParagraphStep, body);

  const float center = area.Center().x, top = area.Center().y - height / 2;
  ui::DrawIcon(Icon::Trophy, {center - Scaled(kTrophy / 2), top}, kTrophy, color::kMuted, 1.6f);
  const float headingBottom = CenteredText(center, top + Scaled(kTrophy + kHeadingGap), area.Width(), kHeading,
                                           color::kBright, Tr(Text::NoAchievementsYet));
  ui::DrawWrappedText(kParagraph, {center - width / 2, headingBottom + Scaled(kBodyGap)}, width, kParagraphStep,
                      color::kSecondary, body, true, ui::kAlignCenter);
}

void DrawProgress(Row& row, const AchievementList& list) {
  constexpr TextStyle kReached{Font::SemiBold, 16}, kOutOf{Font::Regular, 16};
  constexpr float kGap = 20;
  const uint32_t earned = list.unlocked_gamerscore, total = list.total_gamerscore;
  row.Text(kReached, color::kBright, std::to_string(list.unlocked_count));
  row.Text(kOutOf, color::kSecondary, fmt::format(" / {}", list.achievements.size())).Skip(kGap);
  row.Text(kReached, color::kBright, std::to_string(earned));
  row.Text(kOutOf, color::kSecondary, " / " + ScoreText(total)).Skip(kGap);
  // An empty total gives an empty bar instead of a division by zero. The bar shows the exact share
  // and the text after it the rounded one.
  row.Bar(200, total == 0 ? 0 : static_cast<float>(earned) / static_cast<float>(total)).Skip(kGap);
  row.Text(kOutOf, color::kSecondary, PercentText(CompletionPercent(earned, total)));
}

void DrawScoreLine(ImVec2 start, const Achievement& achievement, bool hidden) {
  Row row(start.x, start.y);
  row.Text(kDetail, achievement.Unlocked() ? color::kSecondary : color::kMuted, ScoreText(achievement.gamerscore))
      .Skip(8);
  if (achievement.MarkedSecret()) {
    // A secret keeps its chip after it is unlocked. SecretRevealed is for one that is still locked
    // but whose text the player has uncovered.
    ui::DrawChip({row.X(), start.y}, Tr(achievement.Secret() && !hidden ? Text::SecretRevealed : Text::Secret));
  } else if (!achievement.Unlocked()) {
    row.Icon(Icon::Padlock, 14, color::kMuted, 2);
  }
}

void DrawCardContent(const Rect& card, const Achievement& achievement, d3d::Texture texture, bool hidden) {
  constexpr float kIconSize = 56, kNameStep = 1.25f, kMostNameLines = 2, kScoreGap = 5, kPadding = 16;
  const Rect icon = SquareAround({card.x0 + Scaled(20 + kIconSize / 2), card.Center().y}, kIconSize);
  DrawAchievementIcon(texture, icon, achievement.Unlocked(), hidden);

  const std::string_view name = NameOf(achievement, hidden);
  const float left = icon.x1 + Scaled(kPadding), width = card.x1 - Scaled(kPadding) - left;
  const float nameHeight =
      std::min(ui::WrappedTextHeight(kName, width, kNameStep, name), Scaled(kMostNameLines * kName.size * kNameStep));
  const float top = card.Center().y - (nameHeight + Scaled(kScoreGap) + ui::LineHeight(kDetail)) / 2;
  // Cuts off what a long name draws past the cap. It must be popped before the score line, which
  // lies below the clipped area.
  ImGui::PushClipRect(card.Min(), {card.x1, top + nameHeight}, true);
  ui::DrawWrappedText(kName, {left, top}, width, kNameStep, achievement.Unlocked() ? color::kBright : color::kMuted,
                      name);
  ImGui::PopClipRect();
  // DrawScoreLine expects the middle of its line, hence the half line height.
  DrawScoreLine({left, top + nameHeight + Scaled(kScoreGap) + ui::LineHeight(kDetail) / 2}, achievement, hidden);
}

// The index is the achievement's place in the whole list, not its place in the filtered grid.
void Card(App& app, const Rect& card, size_t index, bool wasSelected) {
  AchievementsState& state = app.achievements;
  const Achievement& achievement = state.list->achievements[index];
  // Makes the shared "##card" label a different item for each achievement, and the same item
  // wherever a filter places it.
  const IdScope scope(achievement.id);
  const ItemBits bits = ui::Item("##card", card);
  // Focus selects as well, so moving through the cards updates the details without a press.
  if (bits.pressed || bits.focused) state.selected = index;
  const bool selected = state.selected == index;
  // Has to be computed inside the scope and with the item's own label, or it would name a
  // different item.
  if (selected) app.defaultFocusId = ImGui::GetID("##card");

  if (achievement.Secret()) {
    // A click that only selects the card must not spoil it.
    const bool toggled = bits.pressed && (wasSelected || ui::MouseIdle());
    // erase returns how many ids it removed, so 0 means the text was hidden and is to be revealed.
    if (toggled && !state.revealed.erase(achievement.id)) state.revealed.insert(achievement.id);
    // Set after the toggle, so the hint tells what the next press will do.
    if (bits.focused) state.hint = Hidden(state, achievement) ? SecretHint::Reveal : SecretHint::HideAgain;
  }

  ui::FillRect(card, selected ? color::kRaisedPanel : ui::LightenIf(bits.hovered, color::kPanel), kCardRounding);
  if (bits.focused) ui::FocusHighlight(card, kCardRounding);
  // Hidden is asked again here so that a toggle shows in the same frame.
  DrawCardContent(card, achievement, app.AchievementIcon(index), Hidden(state, achievement));
}

void CardGrid(App& app, const Rect& area) {
  AchievementsState& state = app.achievements;
  const std::vector<size_t> shown = ShownAchievements(state.list->achievements, state.filter);
  // A filter can remove the selected card, so the selection moves to the first one shown. With
  // none shown it becomes 0, which DrawDetailBar can still use because the page returns early for
  // an empty list.
  if (std::ranges::count(shown, state.selected) == 0) state.selected = shown.empty() ? 0 : shown.front();
  if (shown.empty()) return NothingInList(area);

  // Copied before the loop, since Card changes the selection as it goes.
  const size_t selectedBefore = state.selected;
  const ScrollGrid grid("##achievements", area, {.columns = 4, .cellHeight = 100, .columnGap = 16, .rowGap = 16},
                        shown.size());
  for (size_t place = 0; place < shown.size(); ++place) {
    Card(app, grid.Cell(place), shown[place], shown[place] == selectedBefore);
  }
}

void DrawDetailBar(const Rect& bar, const AchievementsState& state) {
  constexpr float kNameShare = 0.45f;
  const Achievement& achievement = state.list->achievements[state.selected];
  const float middle = bar.Center().y;
  HorizontalRule(bar.x0, bar.x1, bar.y0);

  // Laid out from the right: the score first, then the status to its left, and the name and
  // description share what remains.
  const float scoreLeft = TextEndingAt(bar.x1, middle, kScore, color::kBody, ScoreText(achievement.gamerscore));
  const std::string status = achievement.Unlocked() ? UnlockedText(achievement) : Tr(Text::StillLocked);
  const float statusLeft = TextEndingAt(scoreLeft - Scaled(18), middle, kDetail, color::kMuted, status);
  Row(bar.x0, middle)
      .TextUpTo(std::lerp(bar.x0, statusLeft, kNameShare), kName, color::kBright,
                NameOf(achievement, Hidden(state, achievement)))
      .Skip(16)
      .TextUpTo(statusLeft - Scaled(24), kParagraph, color::kSecondary, DescriptionOf(state, achievement));
}

}  // namespace

void App::AchievementsPage(const Rect& area) {
  constexpr AchievementFilter kFilters[] = {AchievementFilter::All, AchievementFilter::Unlocked,
                                            AchievementFilter::Locked};
  const Rect content = area.Grown(-Scaled(kPageMargin), 0);
  const float headerMiddle = area.y0 + Scaled(20 + kPageTitleHeight / 2);
  Row header(content.x0, headerMiddle);
  header.Text(kPageTitle, color::kBright, Tr(Text::AchievementsTitle));

  // Cleared on each call before the cards are drawn, so a hint lasts just as long as a secret card
  // has the focus.
  achievements.hint = SecretHint::None;
  const std::optional<AchievementList>& list = achievements.list;
  // The drawing below reads the list without checking it and needs at least one achievement.
  if (!list || list->achievements.empty()) return DrawEmptyState(content);

  DrawProgress(header.Skip(48), *list);
  FilterChips(content.x1, headerMiddle, {.textSize = 16, .height = 36, .gap = 28}, kFilters, list->unlocked_count,
              list->achievements.size(), achievements.filter);

  // In an area 800 units high that starts at 0, the bar spans 732 to 788 and the grid 96 to 708.
  const Rect bar{content.x0, area.y1 - Scaled(12 + 56), content.x1, area.y1 - Scaled(12)};
  CardGrid(*this, {content.x0, area.y0 + Scaled(96), content.x1, bar.y0 - Scaled(24)});
  // Drawn after the grid, which has by then settled on a valid selection.
  DrawDetailBar(bar, achievements);
}

}  // namespace launcher
