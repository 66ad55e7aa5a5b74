// The profile page's summary: totals, this week's play, the latest achievements and the showcase.

#include <algorithm>

#include "base/text.h"
#include "launcher/profile_pages/calendar.h"
#include "launcher/profile_pages/page_parts.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

using namespace page_parts;

constexpr TextStyle kHeading{Font::DisplayMedium, 22, 0.015f};
// From the top of a column to the rule under its heading; the rows below start at that rule.
constexpr float kHeadingHeight = 46;

struct StatItem {
  Icon icon;
  std::string text;
};

void StatStrip(ImVec2 position, std::span<const StatItem> items) {
  constexpr TextStyle kStyle{Font::Medium, 15};
  constexpr float kHeight = 44, kInset = 4, kPadding = 16, kIcon = 18, kGap = 8, kRuleInset = 13;
  float width = Scaled(2 * kInset);
  // The panel lies behind the items, so its width is added up before they are drawn. Each item
  // takes 16 + 18 + 8 + 16 = 58 units besides its text, and the loop below must advance by the
  // same amounts.
  for (const StatItem& item : items) width += Scaled(2 * kPadding + kIcon + kGap) + ui::TextWidth(kStyle, item.text);
  const Rect strip = Rect::At(position, {width, Scaled(kHeight)});
  ui::Panel(strip, color::kStrip, color::kHairline, 12);

  Row row(strip.x0 + Scaled(kInset), strip.Center().y);
  for (const StatItem& item : items) {
    // Comparing addresses singles out the first item, so rules appear only between items.
    if (&item != items.data()) VerticalRule(row.X(), strip.y0 + Scaled(kRuleInset), strip.y1 - Scaled(kRuleInset));
    row.Skip(kPadding).Icon(item.icon, kIcon, color::kMuted, 1.75f).Skip(kGap);
    row.Text(kStyle, color::kBody, item.text).Skip(kPadding);
  }
}

std::vector<StatItem> StatItems(const ProfileTotals& totals, const ProfileStats& stats) {
  // One game has a text of its own because the plural form would read wrongly; zero uses the
  // plural.
  const std::string games = stats.gamesPlayed == 1 ? Tr(Text::InOneGame) : Format(Text::InGames, stats.gamesPlayed);
  return {{Icon::Trophy, Format(Text::AchievementProgress, totals.unlocked, totals.achievements)},
          {Icon::Disc, ScoreText(totals.gamerscore, totals.totalGamerscore)},
          {Icon::Clock, FormatPlayTime(stats.totalSeconds) + " " + games},
          {Icon::Check, Format(Text::PercentComplete, totals.averageCompletion)},
          {Icon::Flame, Format(Text::StreakOf, DaysText(stats.currentStreak))}};
}

// The middle of small text that shares the heading's baseline.
float BesideHeading(const Rect& column) { return column.y0 + ui::LineHeight(kHeading) / 2 + Scaled(4); }

// Returns the top of what follows the rule.
float RuledHeading(const Rect& column, Text heading) {
  ui::DrawText(kHeading, column.Min(), color::kBright, Tr(heading));
  const float rule = column.y0 + Scaled(kHeadingHeight);
  HorizontalRule(column.x0, column.x1, rule);
  return rule;
}

// `foot` is the bar's lower left corner, and `share` the day's part of the week's best day.
void DrawDay(ImVec2 foot, int64_t seconds, float share, std::string_view name, bool today) {
  constexpr float kBarWidth = 36, kChartHeight = 200, kValueGap = 6, kLowestBar = 10, kFlatBar = 6;
  // The tallest bar leaves room within the 200 units for the value above it: the gap of 6 and one
  // line of text.
  const float tallest = Scaled(kChartHeight - kValueGap) - ui::LineHeight(kFinePrint);
  // With 7200 seconds on the best day, 1800 give a share of 0.25 and a quarter of the tallest bar.
  // A very short day still gets 10 units, so it stands above the 6 of a day without play.
  const float height = seconds > 0 ? std::max(share * tallest, Scaled(kLowestBar)) : Scaled(kFlatBar);
  const Rect bar{foot.x, foot.y - height, foot.x + Scaled(kBarWidth), foot.y};
  if (seconds > 0) {
    ui::FillRect(bar, today ? color::kAccent : color::kSecondary, 8, ImDrawFlags_RoundCornersTop);
  } else {
    ui::FillRect(bar, color::kFill, kFlatBar / 2);
  }

  // Value and name are centred on the bar and may be up to twice as wide as it, since a play time
  // rarely fits into 36 units.
  const float center = bar.Center().x, room = 2 * bar.Width();
  const Font face = today ? Font::SemiBold : Font::Regular;
  const TextStyle value{face, kFinePrint.size};
  CenteredText(center, bar.y0 - Scaled(kValueGap) - ui::LineHeight(value), room, value,
               today ? color::kBright : color::kMuted, seconds > 0 ? FormatPlayTime(seconds) : "–");
  CenteredText(center, bar.y1 + Scaled(12), room, {face, kDetail.size}, today ? color::kBright : color::kSecondary,
               name);
}

void DrawWeeklyActivity(const Rect& column, const ProfileStats& stats) {
  constexpr float kDayStride = 50;
  // The placeholder comes first in every language, so the total can stand before the rest in a style of its own.
  const float middle = BesideHeading(column);
  // Built from the right edge inwards: the rest of the phrase, then the total, then the heading,
  // which is shortened if a long translation would run into them.
  const float restLeft = TextEndingAt(column.x1, middle, kDetail, color::kMuted, Format(Text::ThisWeek, ""));
  const float totalLeft = TextEndingAt(restLeft, middle, kStrongDetail, color::kBody, FormatPlayTime(stats.weekTotal));
  ui::DrawText(kHeading, column.Min(), color::kBright,
               ui::Ellipsize(kHeading, Tr(Text::WeeklyActivity), totalLeft - Scaled(8) - column.x0));

  std::vector<std::string_view> names = base::Split(Tr(Text::Weekdays), ',');
  // Brings a translated list of any length to seven names, so the index below stays in range; a
  // missing name is drawn empty.
  names.resize(kDaysPerWeek);
  // At least 1, so that a week without play divides 0 by 1 and not by 0.
  const auto best = static_cast<float>(std::max<int64_t>(std::ranges::max(stats.weekSeconds), 1));
  for (int day = 0; day < kDaysPerWeek; ++day) {
    const int64_t seconds = stats.weekSeconds[day];
    // Bars start 50 units apart, so Sunday's begins at 300 and ends at 336, just inside the
    // column's 340.
    DrawDay({column.x0 + Scaled(kDayStride * static_cast<float>(day)), column.y0 + Scaled(258)}, seconds,
            static_cast<float>(seconds) / best, names[day], day == stats.todayIndex);
  }
}

// The game is not const because its icon texture may be made here, on first use. `index` counts in
// the game's full achievement list, not among the unlocked ones.
void DrawRecentRow(const Rect& row, ProfileGame& game, size_t index, int64_t now) {
  constexpr float kIcon = 44, kGap = 14;
  const Achievement& achievement = game.achievements[index];
  const float middle = row.Center().y;
  const Rect icon = Square({row.x0, middle - Scaled(kIcon / 2)}, kIcon);
  DrawAchievementIcon(App::AchievementIconTexture(game, index), icon, true, false);
  const float scoreLeft = TextEndingAt(row.x1, middle, kScore, color::kBody, ScoreText(achievement.gamerscore));

  std::string source = game.game.name;
  // An unlock without a known time shows the game's name alone.
  if (const auto time = achievement.UnlockTime()) source += kDot + CapitalPlayDate(*time, now);
  StackedText({icon.x1 + Scaled(kGap), row.y0, scoreLeft - Scaled(kGap), row.y1},
              {{{Font::SemiBold, 17}, color::kBright, achievement.label}, {kDetail, color::kSecondary, source}});
  HorizontalRule(row.x0, row.x1, row.y1);
}

void DrawRecentAchievements(const Rect& column, ProfilesState& state) {
  const float rowHeight = Scaled(64);
  float y = RuledHeading(column, Text::RecentAchievements);
  // Worked out anew each frame, so the indices always fit the current list of games.
  const std::vector<AchievementPlace> recent = RecentAchievements(state.profileGames);
  if (recent.empty()) {
    ui::DrawWrappedText(kDetail, {column.x0, y + Scaled(16)}, column.Width(), kParagraphStep, color::kMuted,
                        Tr(Text::NoAchievementsUnlocked));
  }
  for (const AchievementPlace& place : recent) {
    // Only whole rows are drawn. In a column 300 units high, 254 remain under the heading, which
    // is room for three rows of 64.
    if (y + rowHeight > column.y1) break;
    DrawRecentRow({column.x0, y, column.x1, y + rowHeight}, state.profileGames[place.game], place.achievement,
                  state.Now());
    y += rowHeight;
  }
}

void DrawShowcaseCard(const Rect& card, const ProfileGame& game, const Achievement& achievement) {
  const float middle = card.Center().y;
  Row(card.x0, middle).Icon(Icon::Trophy, 22, color::kSecondary, 1.75f);
  // The score is placed first because its left edge decides how much width the two lines of text
  // get.
  const float scoreLeft =
      TextEndingAt(card.x1, middle, {Font::DisplayMedium, 18, 0.01f}, color::kBody, ScoreText(achievement.gamerscore));
  StackedText(
      {card.x0 + Scaled(36), card.y0, scoreLeft - Scaled(12), card.y1},
      {{{Font::SemiBold, 16}, color::kBright, achievement.label}, {kFinePrint, color::kSecondary, game.game.name}});
  HorizontalRule(card.x0, card.x1, card.y1);
}

void EditShowcaseLink(App& app, const Rect& column) {
  const char* label = Tr(Text::Edit);
  const ImVec2 position{column.x1 - ui::LinkWidth(label, kStrongDetail.size),
                        BesideHeading(column) - ui::LineHeight(kStrongDetail) / 2};
  // Without games there is no entry for the index 0 set below, so the link can't be pressed. Each
  // BeginDisabled() needs its EndDisabled(), also when the link was not pressed.
  ImGui::BeginDisabled(app.profiles.profileGames.empty());
  if (ui::Link("##showcase_change", position, label, kStrongDetail.size)) {
    app.profiles.selectedProfileGame = 0;  // this game heads the list
    app.GoToPage(Page::ProfileGame, ui::MouseIdle());
  }
  ImGui::EndDisabled();
}

void Showcase(App& app, const Rect& column) {
  const std::vector<ProfileGame>& games = app.profiles.profileGames;
  float y = RuledHeading(column, Text::Showcase);
  EditShowcaseLink(app, column);
  // The current profile is dereferenced unchecked because ProfilePage() returns early when there
  // is none.
  for (const std::string& key : app.profileStore.FindCurrent()->showcase) {
    const std::optional<AchievementPlace> place = FindShowcased(games, key);
    // A key whose game or achievement is not listed is skipped before `y` moves, so it leaves no
    // gap between the cards.
    if (!place) continue;
    const Rect card{column.x0, y, column.x1, y + Scaled(50)};
    DrawShowcaseCard(card, games[place->game], games[place->game].achievements[place->achievement]);
    y = card.y1;
  }
  // Follows the last card, or stands right under the heading when the showcase is empty.
  ui::DrawWrappedText(kFinePrint, {column.x0, y + Scaled(18)}, column.Width(), kParagraphStep, color::kMuted,
                      Tr(Text::ShowcaseHelp));
}

}  // namespace

void App::ProfileSummary(const Rect& area) {
  // The achievement totals are recomputed from the games each frame, while the play statistics are
  // taken as they were last stored.
  StatStrip(area.Min(), StatItems(AchievementTotals(profiles.profileGames), profiles.profileStats));

  const float top = area.y0 + Scaled(76), gutter = Scaled(60);
  // The outer columns have fixed widths and the middle one takes the rest. In an area 1200 units
  // wide it runs from 340 + 60 = 400 to 1200 - 268 - 60 = 872, with the rules centred in the
  // gutters.
  const Rect week{area.x0, top, area.x0 + Scaled(340), area.y1};
  const Rect showcase{area.x1 - Scaled(268), top, area.x1, area.y1};
  for (const float x : {week.x1 + gutter / 2, showcase.x0 - gutter / 2}) VerticalRule(x, top, area.y1 - Scaled(8));

  DrawWeeklyActivity(week, profiles.profileStats);
  DrawRecentAchievements({week.x1 + gutter, top, showcase.x0 - gutter, area.y1}, profiles);
  Showcase(*this, showcase);
}

}  // namespace launcher
