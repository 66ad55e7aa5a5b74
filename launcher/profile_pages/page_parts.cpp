/*
 * Draws and measures the shared pieces of these pages directly in each frame. A Row carries a pen
 * position to the right as pieces are added, and the single-line helpers return an edge from which
 * the caller places the next piece. ScrollGrid opens a scroll area when built and closes it when
 * destroyed, so its cells have to be submitted in between. The filter chips turn the filter into a
 * tab index, let the tab row change it, and write the filter back. Widths that come from the kit
 * are already pixels, while sizes given in units are scaled here or by the kit.
 */
#include "launcher/profile_pages/page_parts.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.h"
#include "launcher/profile_pages/calendar.h"
#include "launcher/texts/dates.h"

namespace launcher::page_parts {
namespace {

constexpr float kCountGap = 6;

TextStyle LabelStyle(const TabRowStyle& style) { return {Font::SemiBold, style.textSize}; }
TextStyle CountStyle(const TabRowStyle& style) { return {Font::Regular, style.textSize}; }

float TabWidth(const TabRowStyle& style, const TextTab& tab) {
  // Has to add up the same pieces that Tab draws, because this width sets both the clickable
  // rectangle and the underline.
  const float count = tab.count ? Scaled(kCountGap) + ui::TextWidth(CountStyle(style), std::to_string(*tab.count)) : 0;
  return ui::TextWidth(LabelStyle(style), tab.label) + count;
}

bool Tab(const char* id, const Rect& rect, const TabRowStyle& style, const TextTab& tab, bool active) {
  constexpr float kUnderline = 3;
  const ItemBits bits = ui::Item(id, rect);
  // `active` is the state from before this frame's click, so a clicked tab gets its underline in
  // the next frame.
  const Color ink = active ? color::kBright : bits.hovered ? color::kBody : color::kSecondary;
  Row row(rect.x0, rect.Center().y);
  row.Text(LabelStyle(style), ink, tab.label);
  if (tab.count) row.Skip(kCountGap).Text(CountStyle(style), color::kMuted, std::to_string(*tab.count));
  if (active) {
    ui::FillRect({rect.x0, rect.y1 - Scaled(kUnderline), rect.x1, rect.y1}, color::kAccent, kUnderline,
                 ImDrawFlags_RoundCornersTop);
  }
  return bits.pressed;
}

TextTab FilterTab(AchievementFilter filter, int unlocked, int total) {
  switch (filter) {
    case AchievementFilter::Unlocked: return {FilterChipLabel(Tr(Text::UnlockedCount)), unlocked};
    // Locked is what remains of the total: 12 unlocked of 50 leave 38.
    case AchievementFilter::Locked: return {FilterChipLabel(Tr(Text::LockedCount)), total - unlocked};
    case AchievementFilter::All: break;
  }
  return {Tr(Text::FilterAll), std::nullopt};
}

}  // namespace

bool PageActionPressed(Action action) { return !ui::AnyPopupOpen() && ui::ActionPressed(action); }

Rect Square(ImVec2 position, float size) { return Rect::At(position, {Scaled(size), Scaled(size)}); }

// Grows an empty rectangle by half the size on each side: 36 units give 18 each way.
Rect SquareAround(ImVec2 center, float size) { return Rect::At(center, {}).Grown(Scaled(size / 2)); }

Row& Row::Text(const TextStyle& style, Color color, std::string_view text) {
  ui::DrawText(style, {x_, middle_ - ui::LineHeight(style) / 2}, color, text);
  // The measured width is in pixels, so it is added directly; Skip would scale it a second time.
  x_ += ui::TextWidth(style, text);
  return *this;
}

Row& Row::TextUpTo(float right, const TextStyle& style, Color color, std::string_view text) {
  // The room is counted from the pen, so whatever the row already holds is taken off.
  return Text(style, color, ui::Ellipsize(style, text, right - x_));
}

Row& Row::Icon(ui::Icon icon, float size, Color color, float stroke) {
  ui::DrawIcon(icon, {x_, middle_ - Scaled(size / 2)}, size, color, stroke);
  return Skip(size);
}

Row& Row::Glyph(Action action, float size) {
  ui::DrawPadGlyph(action, {x_, middle_ - Scaled(size / 2)}, size);
  x_ += ui::PadGlyphWidth(action, size);
  return *this;
}

Row& Row::Bar(float length, float fraction, Color fill) {
  // A rectangle without height on the row's line grows by 3 units up and down, which keeps the bar
  // centred on it.
  const Rect track = Rect{x_, middle_, x_ + Scaled(length), middle_}.Grown(0, Scaled(kProgressBarHeight / 2));
  ui::ProgressBar(track, fraction, color::kFill, fill);
  return Skip(length);
}

Row& Row::Marker() {
  // The dot is 8 units wide and the piece 16, so 8 remain as the gap.
  const float radius = Scaled(4);
  ImGui::GetWindowDrawList()->AddCircleFilled({x_ + radius, middle_}, radius, color::kAccent, 12);
  return Skip(kMarkerWidth);
}

Row& Row::Skip(float length) {
  x_ += Scaled(length);
  return *this;
}

float TextEndingAt(float right, float middle, const TextStyle& style, Color color, std::string_view text) {
  const float left = right - ui::TextWidth(style, text);
  Row(left, middle).Text(style, color, text);
  return left;
}

float CenteredText(float center, float top, float width, const TextStyle& style, Color color, std::string_view text) {
  ui::DrawCentredText(style, {center, top}, color, ui::Ellipsize(style, text, width));
  return top + ui::LineHeight(style);
}

float StackHeight(std::initializer_list<TextLine> lines) {
  float height = 0;
  for (const TextLine& line : lines) height += ui::LineHeight(line.style);
  return height;
}

void StackedText(const Rect& rect, std::initializer_list<TextLine> lines) {
  float y = rect.Center().y - StackHeight(lines) / 2;
  for (const TextLine& line : lines) {
    ui::DrawText(line.style, {rect.x0, y}, line.color, ui::Ellipsize(line.style, line.text, rect.Width()));
    y += ui::LineHeight(line.style);
  }
}

void HorizontalRule(float x0, float x1, float y) { ui::FillRect({x0, y, x1, y + ui::Hairline()}, color::kHairline); }

void VerticalRule(float x, float y0, float y1) { ui::FillRect({x, y0, x + ui::Hairline(), y1}, color::kHairline); }

ScrollGrid::ScrollGrid(const char* id, const Rect& rect, const Layout& layout, size_t count)
    : layout_(layout), count_(count), width_(rect.Width()) {
  // The area is wider than the rectangle by the room for the scroll bar, while `width_` keeps the
  // rectangle's own width, so the bar takes nothing from the cells.
  ui::BeginScrollArea(id, {rect.x0, rect.y0, rect.x1 + Scaled(kScrollBarRoom), rect.y1});
  // Read only after the area has begun: the cursor then includes the scroll offset, and the cells
  // computed from it move with the content.
  origin_ = ImGui::GetCursorScreenPos();
}

ScrollGrid::~ScrollGrid() {
  ImGui::SetCursorScreenPos(origin_);
  // One dummy item over all cells tells ImGui how far the content reaches, wherever the cells left
  // the cursor. The empty grid is handled apart because `count_ - 1` would wrap around.
  ImGui::Dummy({width_, count_ == 0 ? 0 : Cell(count_ - 1).y1 - origin_.y});
  ui::EndScrollArea();
}

Rect ScrollGrid::Cell(size_t index) const {
  const auto columns = static_cast<float>(layout_.columns);
  const float gap = Scaled(layout_.columnGap);
  // Rounded down so that the columns never exceed the width. At scale 1, a width of 1000 with two
  // columns and a gap of 40 gives cells of 480; index 3 is then column 1 of row 1 and starts at x
  // = 520.
  const ImVec2 size{std::floor((width_ - gap * (columns - 1)) / columns), Scaled(layout_.cellHeight)};
  // NOLINTNEXTLINE(bugprone-integer-division): the row, counted in whole rows.
  const ImVec2 place{static_cast<float>(index % layout_.columns), static_cast<float>(index / layout_.columns)};
  return Rect::At(origin_ + place * (size + ImVec2{gap, Scaled(layout_.rowGap)}), size);
}

float TabRowWidth(const TabRowStyle& style, std::span<const TextTab> tabs) {
  // Starts one gap short because the loop adds a gap after every tab, the last included. Tabs of
  // 100, 120 and 60 with a gap of 30 give 340.
  float width = -Scaled(style.gap);
  for (const TextTab& tab : tabs) width += TabWidth(style, tab) + Scaled(style.gap);
  return width;
}

void TabRow(const char* id, float left, float middle, const TabRowStyle& style, std::span<const TextTab> tabs,
            size_t& active) {
  const ui::NoNavigation mouseOnly;
  for (size_t index = 0; index < tabs.size(); ++index) {
    // All tabs share one id, so the index has to set them apart.
    const IdScope scope(index);
    const float right = left + TabWidth(style, tabs[index]);
    const Rect rect = Rect{left, middle, right, middle}.Grown(0, Scaled(style.height / 2));
    if (Tab(id, rect, style, tabs[index], index == active)) active = index;
    left = right + Scaled(style.gap);
  }
}

std::string FilterChipLabel(std::string_view text) {
  constexpr std::string_view kCount = "(%d)";
  std::string label(text);
  if (const size_t at = label.find(kCount); at != std::string::npos) label.erase(at, kCount.size());
  // Removes the space that stood before the count. For a text of nothing but spaces the search
  // gives npos, which plus one is 0, and the label becomes empty.
  return label.erase(label.find_last_not_of(' ') + 1);
}

float FilterChips(float right, float middle, const TabRowStyle& style, std::span<const AchievementFilter> order,
                  int unlocked, size_t total, AchievementFilter& filter) {
  std::vector<TextTab> tabs;
  for (const AchievementFilter each : order) tabs.push_back(FilterTab(each, unlocked, static_cast<int>(total)));
  const float left = right - TabRowWidth(style, tabs);
  // `filter` must be one of `order`; otherwise the index would be past the end when it is used
  // below.
  auto active = static_cast<size_t>(std::ranges::find(order, filter) - order.begin());
  TabRow("##filter", left, middle, style, tabs, active);
  // X steps on from the tab that is active after any click. The tabs are already drawn by now and
  // show the step in the next frame, but a caller that reads `filter` after this call has it at
  // once.
  filter = PageActionPressed(Action::X) ? NextFilter(order[active]) : order[active];
  return left;
}

void NothingInList(const Rect& list) {
  CenteredText(list.Center().x, list.y0 + Scaled(40), list.Width(), kParagraph, color::kSecondary,
               Tr(Text::NoAchievementsInList));
}

void DrawAchievementIcon(d3d::Texture texture, const Rect& rect, bool unlocked, bool hidden) {
  constexpr float kRounding = 12;
  constexpr Color kLockedTint = 0x73FFFFFF;
  constexpr TextStyle kPlaceholder{Font::DisplaySemiBold, 26};
  // A hidden achievement gets the placeholder even when its texture is loaded, so the picture does
  // not give it away. A locked one is drawn at 0x73 / 0xFF, about 45 % opacity.
  if (texture && !hidden) {
    ui::DrawTextureRounded(texture, rect, kRounding, unlocked ? color::kWhite : kLockedTint);
    return;
  }
  ui::FillRect(rect, color::kFill, kRounding);
  const char* glyph = hidden ? "?" : "G";
  const ImVec2 center = rect.Center();
  Row(center.x - ui::TextWidth(kPlaceholder, glyph) / 2, center.y).Text(kPlaceholder, color::kMuted, glyph);
}

std::string ScoreText(uint32_t gamerscore) { return fmt::format("{} G", gamerscore); }

std::string ScoreText(uint32_t gamerscore, uint32_t total) { return fmt::format("{} / {} G", gamerscore, total); }

std::string PercentText(int percent) { return fmt::format("{} %", percent); }

std::string UnlockedText(const Achievement& achievement) {
  const std::optional<int64_t> time = achievement.UnlockTime();
  const std::string date = time ? FormatDate(FileTimeFromUnix(*time), ActiveLanguage()) : "";
  // An empty date covers both an unknown time and one that could not be formatted.
  return date.empty() ? Tr(Text::Unlocked) : Format(Text::UnlockedOn, date);
}

std::string CapitalPlayDate(int64_t time, int64_t now) {
  std::string date = FormatPlayDate(time, now);
  // The test for an empty text is needed because `front` requires a character.
  if (!date.empty()) date.front() = base::AsciiUpper(date.front());
  return date;
}

}  // namespace launcher::page_parts
