// One game's achievements for the current profile, where they are pinned to its showcase.

#include <algorithm>

#include "launcher/profile_pages/page_parts.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

using namespace page_parts;
using profile_store::PlayerProfile;

constexpr float kCardPadding = 12, kCardGap = 14, kCardRounding = 12, kStarSize = 36, kIconSize = 48;

// Returns its right edge.
float BackButton(App& app, ImVec2 position) {
  // The guard keeps the button off the path of pad and keyboard focus for as long as it lives,
  // which is this whole function.
  constexpr PadButtonStyle kStyle = SmallPadButton(Action::B);
  const ui::NoNavigation mouseOnly;
  if (ui::PadButton("##back", position, kStyle, Tr(Text::MyGames)).pressed) {
    app.profileSection = ProfileSection::Games;
    app.GoToPage(Page::Profile, false);
  }
  return position.x + ui::PadButtonWidth(kStyle, Tr(Text::MyGames));
}

// Both text rows stop at `right`, so a long name or a translation is shortened before it can run
// under the filter chips. The statistics begin with a dot because they continue the row that the
// percentage starts, and their room is what the percentage leaves.
void DrawHeading(const ProfileGame& game, size_t pins, ImVec2 corner, float right) {
  const std::string stats = kDot +
                            Format(Text::GameProgress, game.unlockedCount, game.achievements.size(),
                                   game.unlockedGamerscore, game.totalGamerscore) +
                            kDot + Format(Text::ShowcaseCount, pins);
  Row(corner.x, corner.y + Scaled(36))
      .TextUpTo(right, {Font::DisplaySemiBold, 40, 0.015f}, color::kBright, game.game.name);
  Row(corner.x, corner.y + Scaled(64) + ui::LineHeight(kParagraph) / 2)
      .Text({Font::SemiBold, 15}, color::kBright, PercentText(game.Percent()))
      .TextUpTo(right, kParagraph, color::kSecondary, stats);
  Row(corner.x, corner.y + Scaled(101)).Bar(260, static_cast<float>(game.Percent()) / 100);
}

void DrawStar(ImVec2 center, bool pinned, bool enabled, bool hovered) {
  constexpr std::string_view kStar =
      "<path d='M12 3.2l2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 17l-5.4 2.9 1.1-6.1-4.5-4.2 6.1-.8z'/>";
  constexpr float kSize = 18;
  // Being pinned comes before the other states, so a pinned star keeps its accent even when it
  // cannot be changed. Hovering alters only the ring, and a star that is neither pinned nor
  // enabled has its ink faded. A ring radius of 17.5 stays within the 36 units of the star's
  // square.
  const Color ring = pinned ? color::kAccent : hovered ? color::kMuted : color::kBorder;
  const Color ink = pinned ? color::kAccent : enabled ? color::kSecondary : ui::WithAlpha(color::kMuted, 0.5f);
  ImGui::GetWindowDrawList()->AddCircle(center, Scaled(17.5f), ring, 32, Scaled(1));
  ui::DrawPathIcon(kStar, SquareAround(center, kSize).Min(), kSize, ink, pinned ? 3.4f : 1.8f);
}

std::string_view DescriptionOf(const Achievement& achievement) {
  // Secrecy is tested first so that neither of the achievement's own descriptions is returned for
  // a secret one. The result is a view, so the achievement has to outlive it.
  if (achievement.Secret()) return Tr(Text::SecretAchievementHelp);
  return achievement.Unlocked() ? achievement.description : achievement.unachieved_description;
}

void DrawCardText(const Rect& block, const Achievement& achievement) {
  constexpr TextStyle kLabel{Font::SemiBold, 16};
  const bool unlocked = achievement.Unlocked();
  // The label and the status are kept in named strings because a TextLine holds only a view, and
  // the lines are used again below to place the chip.
  const std::string label = achievement.Secret() ? Tr(Text::SecretAchievement) : achievement.label;
  const std::string status = unlocked ? UnlockedText(achievement) : Tr(Text::Locked);
  const std::initializer_list<TextLine> lines = {{kLabel, unlocked ? color::kBright : color::kBody, label},
                                                 {kDetail, color::kSecondary, DescriptionOf(achievement)},
                                                 {kFinePrint, color::kMuted, status}};
  StackedText(block, lines);

  if (!unlocked || !achievement.MarkedSecret()) return;
  const ImVec2 chip{block.x0 + ui::TextWidth(kLabel, label) + Scaled(8),
                    block.Center().y - (StackHeight(lines) - ui::LineHeight(kLabel)) / 2};
  if (chip.x + ui::ChipWidth(Tr(Text::Secret)) <= block.x1) ui::DrawChip(chip, Tr(Text::Secret));
}

// A function of its own so that the guard ends with the star: the card submitted after it must
// stay reachable with a pad.
ItemBits StarItem(const Rect& square, bool enabled) {
  const ui::NoNavigation mouseOnly;
  return ui::Item("star", square, enabled);
}

// True when the player asks to pin or unpin it: with the mouse on the star, with a pad or a key on the card.
bool ProfileAchievementCard(const Rect& card, const Achievement& achievement, d3d::Texture texture, bool pinned,
                            bool pinAllowed) {
  const float middle = card.Center().y;
  const Rect starSquare = SquareAround({card.x1 - Scaled(kCardPadding + kStarSize / 2), middle}, kStarSize);
  const bool canPin = pinAllowed && achievement.Unlocked();
  const IdScope scope(achievement.id);
  // The star lies inside the card's rectangle, so it is submitted first.
  const ItemBits star = StarItem(starSquare, canPin);
  const ItemBits body = ui::Item("card", card);

  if (body.focused) {
    ui::FocusHighlight(card, kCardRounding);
  } else {
    if (body.hovered) ui::FillRect(card, ui::WithAlpha(color::kWhite, 0.03f), kCardRounding);
    HorizontalRule(card.x0, card.x1, card.y1 - ui::Hairline());
  }
  const Rect icon = SquareAround({card.x0 + Scaled(kCardPadding + kIconSize / 2), middle}, kIconSize);
  DrawAchievementIcon(texture, icon, achievement.Unlocked(), achievement.Secret());
  DrawStar(starSquare.Center(), pinned, canPin, star.hovered);
  // The card is filled from both ends: icon on the left, star and then score on the right. The
  // score returns its left edge, and the text gets what remains.
  const float scoreLeft =
      TextEndingAt(starSquare.x0 - Scaled(kCardGap), middle, kScore,
                   achievement.Unlocked() ? color::kBody : color::kMuted, ScoreText(achievement.gamerscore));
  DrawCardText({icon.x1 + Scaled(kCardGap), card.y0, scoreLeft - Scaled(kCardGap), card.y1}, achievement);
  // The card is submitted without an enabled flag so that locked achievements can be focused too,
  // which is why `canPin` has to be tested here. The idle mouse rules out a click on the card's
  // body.
  return star.pressed || (body.pressed && canPin && ui::MouseIdle());
}

void CardList(App& app, const Rect& area, PlayerProfile& profile, ProfileGame& game) {
  constexpr float kTwoColumnsFrom = 900;
  // Holds indexes into `game.achievements`, not copies. `place` counts cells in the grid, and
  // `shown[place]` finds the achievement and its icon.
  const std::vector<size_t> shown = ShownAchievements(game.achievements, app.profiles.profileGameFilter);
  if (shown.empty()) return NothingInList(area);

  // At exactly 900 units there are two columns, each (900 - 40) / 2 = 430 wide.
  const size_t columns = area.Width() >= Scaled(kTwoColumnsFrom) ? 2 : 1;
  const ScrollGrid grid("##profile_game_list", area, {.columns = columns, .cellHeight = 80, .columnGap = 40},
                        shown.size());
  for (size_t place = 0; place < shown.size(); ++place) {
    const Achievement& achievement = game.achievements[shown[place]];
    const std::string key = ShowcaseKey(game.game.titleId, achievement.id);
    const bool pinned = std::ranges::count(profile.showcase, key) != 0;
    // A full showcase still lets its pins be removed; only a read-only store blocks both ways.
    // This is worked out anew for each card, so a pin that fills the showcase disables the later
    // cards in the same frame.
    const bool allowed =
        !app.profileStore.readOnly && (pinned || profile.showcase.size() < profile_store::kShowcaseSize);
    const d3d::Texture icon = App::AchievementIconTexture(game, shown[place]);
    if (!ProfileAchievementCard(grid.Cell(place), achievement, icon, pinned, allowed)) continue;

    // Toggles: when nothing was erased the key was not there, and it goes to the end, which keeps
    // the pins in the order they were made.
    if (std::erase(profile.showcase, key) == 0) profile.showcase.push_back(key);
    (void)SaveProfile(app.profileStore, profile);  // else the pin goes with the profile's next save
  }
}

}  // namespace

void App::ProfileGamePage(const Rect& area) {
  constexpr AchievementFilter kFilters[] = {AchievementFilter::Unlocked, AchievementFilter::Locked,
                                            AchievementFilter::All};
  PlayerProfile* profile = profileStore.FindCurrent();
  if (!profile) return GoToPage(Page::Play, false);
  // Must come before the index is reset, since 0 is no valid index into an empty list either.
  if (profiles.profileGames.empty()) return GoToPage(Page::Profile, false);
  if (profiles.selectedProfileGame >= profiles.profileGames.size()) profiles.selectedProfileGame = 0;
  ProfileGame& game = profiles.profileGames[profiles.selectedProfileGame];

  const Rect content = area.Grown(-Scaled(kPageMargin), 0);
  const float backRight = BackButton(*this, {content.x0, area.y0 + Scaled(28)});
  // Runs before the list is drawn, so a changed filter already applies to the cards of this frame.
  const float chipsLeft = FilterChips(content.x1, area.y0 + Scaled(56), {}, kFilters, game.unlockedCount,
                                      game.achievements.size(), profiles.profileGameFilter);
  DrawHeading(game, profile->showcase.size(), {backRight + Scaled(24), area.y0}, chipsLeft - Scaled(24));
  if (game.hasAchievements) {
    CardList(*this, {content.x0, area.y0 + Scaled(132), content.x1, area.y1 - Scaled(20)}, *profile, game);
  }
}

}  // namespace launcher
