#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "launcher/profile_pages/achievement_list.h"
#include "launcher/ui/ui.h"

// What the Achievements page and the profile pages are put together from. As in the kit, positions and widths are
// pixels, and sizes are units.
namespace launcher::page_parts {

using ui::Scaled;

inline constexpr float kPageMargin = 56;
inline constexpr float kScrollBarRoom = 16;
inline constexpr float kProgressBarHeight = 6;
inline constexpr float kParagraphStep = 1.5f;
inline constexpr char kDot[] = " · ";

inline constexpr TextStyle kPageTitle{Font::DisplaySemiBold, 44, 0.015f};
inline constexpr float kPageTitleHeight = 48.4f;
inline constexpr TextStyle kParagraph{Font::Regular, 15};
inline constexpr TextStyle kDetail{Font::Regular, 14};
inline constexpr TextStyle kStrongDetail{Font::SemiBold, 14};
inline constexpr TextStyle kFinePrint{Font::Regular, 13};
inline constexpr TextStyle kScore{Font::DisplayMedium, 20, 0.01f};

[[nodiscard]] constexpr PadButtonStyle SmallPadButton(std::optional<Action> glyph,
                                                      PadButtonKind kind = PadButtonKind::Normal) {
  return {.kind = kind, .glyph = glyph, .height = 44, .padding = 20};
}

[[nodiscard]] constexpr PadButtonStyle MainPadButton(float labelSize, float height = 56) {
  return {.kind = PadButtonKind::Accent,
          .glyph = Action::A,
          .label = {Font::DisplaySemiBold, labelSize, 0.02f},
          .height = height,
          .padding = 28,
          .rounding = 14,
          .glyphSize = 26,
          .gap = 12};
}

// Scopes the ids of the items submitted while it lives.
class IdScope {
 public:
  explicit IdScope(const char* name) { ImGui::PushID(name); }
  explicit IdScope(size_t number) { ImGui::PushID(static_cast<int>(number)); }
  ~IdScope() { ImGui::PopID(); }
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;
};

// The action was pressed, and no dialog is in the way.
[[nodiscard]] bool PageActionPressed(Action action);

[[nodiscard]] Rect Square(ImVec2 position, float size);
[[nodiscard]] Rect SquareAround(ImVec2 center, float size);

// Lays out pieces side by side, each centred on one horizontal line.
class Row {
 public:
  Row(float left, float middle) : x_(left), middle_(middle) {}

  Row& Text(const TextStyle& style, Color color, std::string_view text);
  // Shortened with an ellipsis so that it ends before `right`.
  Row& TextUpTo(float right, const TextStyle& style, Color color, std::string_view text);
  Row& Icon(ui::Icon icon, float size, Color color, float stroke);
  Row& Glyph(Action action, float size);
  Row& Bar(float length, float fraction, Color fill = color::kAccent);
  // The accent dot that marks the current one of several, with the gap after it.
  Row& Marker();
  Row& Skip(float length);

  [[nodiscard]] float X() const { return x_; }

  static constexpr float kMarkerWidth = 16;

 private:
  float x_;
  float middle_;
};

// Ends at `right`, centred on `middle`, and returns where it starts.
float TextEndingAt(float right, float middle, const TextStyle& style, Color color, std::string_view text);
// One line, shortened with an ellipsis to the width. Returns its bottom.
float CenteredText(float center, float top, float width, const TextStyle& style, Color color, std::string_view text);

struct TextLine {
  TextStyle style;
  Color color;
  std::string_view text;
};

[[nodiscard]] float StackHeight(std::initializer_list<TextLine> lines);
// Lines under each other, centred vertically in the rectangle as one block and each shortened to its width.
void StackedText(const Rect& rect, std::initializer_list<TextLine> lines);

void HorizontalRule(float x0, float x1, float y);
void VerticalRule(float x, float y0, float y1);

// A scroll area of equal cells, filled row by row. Its scroll bar stands to the right of the rectangle.
class ScrollGrid {
 public:
  struct Layout {
    size_t columns = 1;
    float cellHeight = 0;
    float columnGap = 0;
    float rowGap = 0;
  };

  ScrollGrid(const char* id, const Rect& rect, const Layout& layout, size_t count);
  ~ScrollGrid();
  ScrollGrid(const ScrollGrid&) = delete;
  ScrollGrid& operator=(const ScrollGrid&) = delete;

  [[nodiscard]] Rect Cell(size_t index) const;

 private:
  Layout layout_;
  size_t count_;
  float width_;
  ImVec2 origin_;
};

// A row of underlined labels for the mouse; a pad changes them with a button instead.
struct TextTab {
  std::string label;
  std::optional<int> count;
};

struct TabRowStyle {
  float textSize = 18;
  float height = 40;
  float gap = 30;
};

[[nodiscard]] float TabRowWidth(const TabRowStyle& style, std::span<const TextTab> tabs);
// Changes `active` when a tab is clicked.
void TabRow(const char* id, float left, float middle, const TabRowStyle& style, std::span<const TextTab> tabs,
            size_t& active);

// "Unlocked (%d)" gives "Unlocked".
[[nodiscard]] std::string FilterChipLabel(std::string_view text);

// The filters in the given order, ending at `right`; X steps through them. Returns where they start.
float FilterChips(float right, float middle, const TabRowStyle& style, std::span<const AchievementFilter> order,
                  int unlocked, size_t total, AchievementFilter& filter);
// In place of a list that the filter has emptied.
void NothingInList(const Rect& list);

void DrawAchievementIcon(d3d::Texture texture, const Rect& rect, bool unlocked, bool hidden);

[[nodiscard]] std::string ScoreText(uint32_t gamerscore);
[[nodiscard]] std::string ScoreText(uint32_t gamerscore, uint32_t total);
[[nodiscard]] std::string PercentText(int percent);
// "Unlocked on <date>", or just "Unlocked" when the time is not known.
[[nodiscard]] std::string UnlockedText(const Achievement& achievement);
// FormatPlayDate with a capital letter.
[[nodiscard]] std::string CapitalPlayDate(int64_t time, int64_t now);

}  // namespace launcher::page_parts
