// The profile page's "My games": a row for each game of the shared list.

#include <fmt/format.h>

#include <algorithm>

#include "launcher/profile_pages/calendar.h"
#include "launcher/profile_pages/page_parts.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

using namespace page_parts;

constexpr float kRowPadding = 12, kTileSize = 72, kButtonGap = 12, kScoreWidth = 130, kProgressWidth = 230;
constexpr PadButtonStyle kPlainButton = SmallPadButton(std::nullopt);

// The accent is stored as 0xRRGGBB and comes out opaque: 0x3366CC gives 51, 102 and 204. Zero
// stands for no accent, so pure black also becomes the launcher's own.
Color AccentOf(const profile_store::GameEntry& game) {
  const auto rgb = static_cast<uint32_t>(game.accent);
  return rgb == 0 ? color::kAccent : IM_COL32(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, 0xFF);
}

// A panel's colour with a touch of the accent.
Color DarkTint(Color accent) {
  constexpr float kStrength = 0.14f;
  Color tint = IM_COL32_A_MASK;
  for (const int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
    const auto channel = [&](Color color) { return static_cast<float>(color >> shift & 0xFF); };
    // Each channel moves 14 % of the way from the panel to the accent: from 20 towards 220 it
    // becomes 20 + 0.14 * 200 = 48. Alpha was set before the loop, which touches only the three
    // colours.
    tint |= static_cast<Color>(ui::Snap(std::lerp(channel(color::kPanel), channel(accent), kStrength))) << shift;
  }
  return tint;
}

void DrawGameTile(const App& app, ImVec2 position, float size, const ProfileGame& game) {
  const Rect tile = Square(position, size);
  const float rounding = 0.22f * size;
  // The launcher's own title picture is preferred for its own game, and the game's icon texture
  // serves otherwise. If the chosen one is null, the tile is drawn from the accent and the path
  // icon, or left plain without an icon.
  if (const auto& texture = game.isThisGame && app.titleTexture ? app.titleTexture : game.iconTexture) {
    ui::DrawTextureRounded(texture.get(), tile, rounding);
    ui::StrokeRect(tile, ui::WithAlpha(color::kBright, 0.08f), rounding);
    return;
  }
  const Color accent = AccentOf(game.game);
  const float iconSize = 0.52f * size;
  ui::FillRect(tile, DarkTint(accent), rounding);
  if (game.game.icon.empty()) return;
  ui::DrawPathIcon(game.game.icon, SquareAround(tile.Center(), iconSize).Min(), iconSize, accent);
}

// Keeps the id of the label rather than its text, so the buttons can be constants while their
// width is measured in the language in use.
struct PlayButton {
  PadButtonStyle style;
  Text label;

  [[nodiscard]] float Width() const { return ui::PadButtonWidth(style, Tr(label)); }
};

constexpr PlayButton kPlayHere{SmallPadButton(Action::A, PadButtonKind::Accent), Text::PlayOtherGame};
constexpr PlayButton kOpenLauncher{kPlainButton, Text::OpenItsLauncher};
constexpr PlayButton kNotInstalled{kPlainButton, Text::NotOnThisPc};

float SeeButtonWidth() { return ui::PadButtonWidth(kPlainButton, Tr(Text::SeeAchievements)); }

// For the widest buttons, so that the columns before them line up in all rows.
float ButtonsWidth() {
  return std::max({kPlayHere.Width(), kOpenLauncher.Width(), kNotInstalled.Width()}) + Scaled(kButtonGap) +
         SeeButtonWidth();
}

// Works from the right edge leftwards. The second button stands against this row's own play
// button, so its position can differ from row to row; only the columns before the buttons rely on
// the common width.
void RowButtons(App& app, size_t index, float right, float middle) {
  const ProfileGame& game = app.profiles.profileGames[index];
  // Both button ids are the same in every row, and the index tells them apart.
  const IdScope scope(index);
  const PlayButton& play = game.isThisGame ? kPlayHere : game.launcherExists ? kOpenLauncher : kNotInstalled;
  const ImVec2 playAt{right - play.Width(), middle - Scaled(kPlainButton.height / 2)};
  if (ui::PadButton("##play", playAt, play.style, Tr(play.label), game.isThisGame || game.launcherExists).pressed) {
    app.OpenGameLauncher(game);
  }

  const ImVec2 seeAt{playAt.x - Scaled(kButtonGap) - SeeButtonWidth(), playAt.y};
  if (ui::PadButton("##see", seeAt, kPlainButton, Tr(Text::SeeAchievements), game.hasAchievements).pressed) {
    // Set before the page changes, because the game's page looks up its game by this index.
    app.profiles.selectedProfileGame = index;
    app.GoToPage(Page::ProfileGame, ui::MouseIdle());
  }
  // ImGui reports the item submitted last, so this has to follow the achievements button directly.
  // The first row thereby gives the page its default focus.
  if (index == 0) app.defaultFocusId = ImGui::GetItemID();
}

void DrawProgress(const ProfileGame& game, float left, float middle) {
  constexpr float kGap = 8;
  const float line = ui::LineHeight(kDetail);
  const float top = middle - (line + Scaled(kGap + kProgressBarHeight)) / 2;
  const std::string count =
      game.hasAchievements ? fmt::format("{} / {}", game.unlockedCount, game.achievements.size()) : "—";
  Row(left, top + line / 2)
      .Text(kDetail, color::kSecondary, fmt::format("{} ", Tr(Text::TabAchievements)))
      .Text(kStrongDetail, color::kBright, count);
  // Ends where the bar below ends.
  TextEndingAt(left + Scaled(kProgressWidth), top + line / 2, kStrongDetail, color::kBright,
               PercentText(game.Percent()));
  Row(left, top + line + Scaled(kGap + kProgressBarHeight / 2))
      .Bar(kProgressWidth, static_cast<float>(game.Percent()) / 100,
           game.isThisGame ? color::kAccent : color::kSecondary);
}

void DrawDescription(const ProfileGame& game, Rect block, int64_t now) {
  constexpr TextStyle kTitle{Font::DisplayMedium, 22, 0.01f}, kMarker{Font::SemiBold, 13};
  // Without a recorded last play, the entry's `seen` time stands in.
  const int64_t lastPlay = game.playTime.last != 0 ? game.playTime.last : game.game.seen;
  const std::string played = Format(Text::TimePlayed, FormatPlayTime(game.playTime.seconds)) + kDot +
                             Format(Text::LastPlayed, CapitalPlayDate(lastPlay, now));
  const std::initializer_list<TextLine> lines = {{kTitle, color::kBright, game.game.name},
                                                 {kDetail, color::kSecondary, played}};
  if (game.isThisGame) {
    const float gap = Scaled(3);
    // Makes room for the marker line, so that it and the text are centred together. If the text is
    // 40 high, the marker 17 and the gap 3, the text moves up by 10, and the whole reaches 30
    // above and 30 below the row's middle. It must happen before the text is drawn, as that
    // centres itself in what is left of the block.
    block.y1 -= gap + ui::LineHeight(kMarker);
    Row(block.x0, block.Center().y + StackHeight(lines) / 2 + gap + ui::LineHeight(kMarker) / 2)
        .Marker()
        .Text(kMarker, color::kBody, Tr(Text::ThisLauncher));
  }
  StackedText(block, lines);
}

void GameRow(App& app, const Rect& row, size_t index) {
  const ProfileGame& game = app.profiles.profileGames[index];
  const Rect content = row.Grown(-Scaled(kRowPadding), 0);
  const float middle = row.Center().y;
  // Columns are placed from the right with fixed widths: the progress starts 24 + 130 + 20 + 230 =
  // 404 units before the buttons. The description takes the rest and is shortened when that is
  // narrow.
  const float scoreRight = content.x1 - ButtonsWidth() - Scaled(24);
  const float scoreLeft = scoreRight - Scaled(kScoreWidth);
  const float progressLeft = scoreLeft - Scaled(20 + kProgressWidth);

  HorizontalRule(row.x0, row.x1, row.y1 - ui::Hairline());
  DrawGameTile(app, {content.x0, middle - Scaled(kTileSize / 2)}, kTileSize, game);
  DrawDescription(game, {content.x0 + Scaled(kTileSize + 20), row.y0, progressLeft - Scaled(24), row.y1},
                  app.profiles.Now());
  DrawProgress(game, progressLeft, middle);
  Row(scoreLeft, middle)
      .TextUpTo(scoreRight, {Font::SemiBold, 16}, color::kBody,
                ScoreText(game.unlockedGamerscore, game.totalGamerscore));
  RowButtons(app, index, content.x1, middle);
}

}  // namespace

void App::ProfileGamesSection(const Rect& area) {
  const size_t count = profiles.profileGames.size();
  if (count == 0) {
    ui::DrawWrappedText(kParagraph, area.Min(), area.Width(), kParagraphStep, color::kSecondary, Tr(Text::MyGamesHelp));
    return;
  }
  HorizontalRule(area.x0, area.x1, area.y0);
  // Starts a hairline lower so that scrolled rows do not cover the rule at the top. Each row draws
  // the rule at its own bottom.
  const ScrollGrid rows("##profile_games", {area.x0, area.y0 + ui::Hairline(), area.x1, area.y1}, {.cellHeight = 104},
                        count);
  for (size_t index = 0; index < count; ++index) GameRow(*this, rows.Cell(index), index);
}

}  // namespace launcher
