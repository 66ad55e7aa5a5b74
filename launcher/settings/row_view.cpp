/*
 * Draws one settings row, from its closed form to its open one. The emphasis runs from 0 to 1 and
 * drives height, gaps and fades, so the geometry must come from Bounds and SlotBottom and not from
 * fixed sizes. Draw paints the background, then the value, whose left edge limits the label, and
 * then the label with its help, the indent line and the note. Nothing here changes a setting: a
 * click on an arrow is returned as a step of -1 or 1 for the list to apply.
 */
#include "launcher/settings/row_view.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr float kCompactHeight = 48;
// An open row is 48 + 38 = 86 units high, plus a gap of 4 above and below.
constexpr float kOpenExtraHeight = 38;
constexpr float kOpenGap = 4;  // above and below an open row
constexpr float kMargin = 20;
constexpr float kIndent = 38;
constexpr float kOpenRounding = 14;
constexpr float kSmallIcon = 18;
constexpr float kLeastValueWidth = 150;
constexpr float kTagGap = 10;
constexpr float kArrowSize = 28;
constexpr float kDotSize = 6, kDotGap = 5;
// With more choices than this the dots are left out and the value is centred on its own.
constexpr std::size_t kMostDots = 12;
constexpr float kNoteGap = 6, kNoteHeight = 52, kGapAfterNote = 5;

constexpr TextStyle kHeading{Font::DisplayMedium, 18};
constexpr TextStyle kCompactLabel{Font::Medium, 18};
constexpr TextStyle kOpenLabel{Font::SemiBold, 19};
constexpr TextStyle kCompactValue{Font::SemiBold, 18};
constexpr TextStyle kOpenValue{Font::SemiBold, 20};
constexpr TextStyle kSmallText{Font::Regular, 15};

constexpr Color White(float alpha) { return ui::WithAlpha(color::kWhite, alpha); }

// Whatever is drawn while it lives has its alpha multiplied.
class Faded {
 public:
  explicit Faded(float alpha) : alpha_(alpha) {}
  Faded(const Faded&) = delete;
  Faded& operator=(const Faded&) = delete;
  ~Faded() {
    // Works on vertices already in the window's draw list, from those added since construction up
    // to the end. Two objects alive at once would both fade the same vertices, so their scopes
    // must not overlap unless that is wanted.
    for (int i = first_; i < vertices_.Size; ++i) vertices_[i].col = ui::WithAlpha(vertices_[i].col, alpha_);
  }

 private:
  float alpha_;
  // Declared before first_, which is initialised from it. It refers to the buffer object and not
  // to its elements, so it stays valid when the buffer grows.
  ImVector<ImDrawVert>& vertices_ = ImGui::GetWindowDrawList()->VtxBuffer;
  int first_ = vertices_.Size;
};

// A row's value with the chip that may follow it, cut to a width.
class TaggedValue {
 public:
  TaggedValue(const OptionRow& row, const TextStyle& style, float room)
      : tag_(TagOf(row)),
        highlighted_(!row.SelectedChoice().plain_tag),
        style_(style),
        text_(ui::Ellipsize(style, row.ValueText(), std::max(room, Scaled(kLeastValueWidth)) - TagRoom())) {}

  static std::string TagOf(const OptionRow& row) {
    std::string tag = row.disabled ? "" : row.SelectedChoice().tag;
    if (!tag.empty()) tag.front() = base::AsciiUpper(tag.front());
    return tag;
  }

  // Without the chip, so that the dots can be centred under the text alone.
  [[nodiscard]] float TextWidth() const { return ui::TextWidth(style_, text_); }
  [[nodiscard]] float Width() const { return TextWidth() + TagRoom(); }

  void Draw(float left, float middle, Color color) const {
    ui::DrawText(style_, {left, middle - ui::LineHeight(style_) / 2}, color, text_);
    if (!tag_.empty()) ui::DrawChip({left + TextWidth() + Scaled(kTagGap), middle}, tag_, highlighted_);
  }

 private:
  [[nodiscard]] float TagRoom() const { return tag_.empty() ? 0 : ui::ChipWidth(tag_) + Scaled(kTagGap); }

  std::string tag_;
  bool highlighted_;
  TextStyle style_;
  std::string text_;
};

// Colours and text styles can't be blended here, so they change over halfway through the fade.
bool IsOpen(const RowView& view) { return view.emphasis >= 0.5f; }

// Each of the functions that draw a value returns its left edge, where the label must end.

float DrawSmallIcon(Icon icon, float left, float middle, Color color, float stroke = 1.8f) {
  ui::DrawIcon(icon, {left, middle - Scaled(kSmallIcon) / 2}, kSmallIcon, color, stroke);
  return left;
}

Rect SwitchRect(const Rect& bounds) {
  const ImVec2 size{Scaled(ui::kToggleWidth), Scaled(ui::kToggleHeight)};
  return Rect::At({bounds.x1 - Scaled(kMargin) - size.x, bounds.Center().y - size.y / 2}, size);
}

float DrawSwitchValue(const RowView& view) {
  const OptionRow& row = view.row;
  const Rect rect = SwitchRect(view.Bounds());
  const float middle = rect.Center().y;
  // A disabled switch shows its disabled_value, which counts as on only when it equals the
  // translated text for On.
  const bool on = row.disabled ? row.disabled_value == Tr(Text::On) : row.selected == OptionRow::kSwitchOn;
  const bool hovered = view.bits.hovered && view.SwitchTarget().Contains(ImGui::GetMousePos());
  ui::DrawToggle(rect.Min(), on, !row.disabled, false, hovered);

  float left = rect.x0;
  // The padlock and the chip never appear together, as TagOf returns nothing for a disabled row.
  if (row.disabled) left = DrawSmallIcon(Icon::Padlock, left - Scaled(28), middle, color::kMuted);
  if (const std::string tag = TaggedValue::TagOf(row); !tag.empty()) {
    left -= Scaled(12) + ui::ChipWidth(tag);
    ui::DrawChip({left, middle}, tag, !row.SelectedChoice().plain_tag);
  }
  return left;
}

Color ValueIconColor(const RowView& view) {
  if (view.row.icon == Icon::Check) return color::kAccent;
  return IsOpen(view) || view.bits.hovered ? color::kBody : color::kSecondary;
}

float DrawRowValue(const RowView& view) {
  const OptionRow& row = view.row;
  const Rect bounds = view.Bounds();
  const float middle = bounds.Center().y;
  // The value may take up to half the row, less the margin; the label gets what remains to the
  // left.
  const TaggedValue value(row, IsOpen(view) ? kOpenValue : kCompactValue, bounds.Width() / 2 - Scaled(kMargin));
  const float left = bounds.x1 - Scaled(kMargin) - value.Width();
  value.Draw(left, middle, row.disabled ? color::kMuted : color::kBright);

  if (row.disabled) return DrawSmallIcon(Icon::Padlock, left - Scaled(26), middle, color::kMuted);
  if (row.icon != Icon::None) return DrawSmallIcon(row.icon, left - Scaled(28), middle, ValueIconColor(view));
  return left;
}

bool ArrowButton(const char* id, ImVec2 position, Icon chevron, bool highlighted) {
  const Rect rect = Rect::At(position, {Scaled(kArrowSize), Scaled(kArrowSize)});
  // Keeps the arrows out of keyboard and pad navigation, which stays on the row itself. Their IDs
  // are told apart by the row key that the list has pushed.
  const ui::NoNavigation mouseOnly;
  const ItemBits bits = ui::Item(id, rect);
  if (bits.hovered) ui::FillRect(rect, White(0.08f), kArrowSize / 2);
  const Color plain = bits.hovered ? color::kBright : color::kBody;
  ui::DrawIcon(chevron, rect.Grown(-Scaled(2)).Min(), 24, highlighted ? color::kAccent : plain,
               highlighted ? 2.4f : 1.9f);
  return bits.pressed;
}

void DrawChoiceDots(const OptionRow& row, float center, float top) {
  const float pitch = Scaled(kDotSize + kDotGap);
  const int count = static_cast<int>(row.choices.size());
  // Half the span lies on each side of the centre: three dots with a pitch of 11 sit at -11, 0 and
  // 11.
  const float first = center - pitch * static_cast<float>(count - 1) / 2;
  const float radius = Scaled(kDotSize) / 2;
  for (int i = 0; i < count; ++i) {
    const Color dot = i == row.SelectedIndex() ? color::kBright : ui::WithAlpha(color::kMuted, 0.6f);
    ImGui::GetWindowDrawList()->AddCircleFilled({first + pitch * static_cast<float>(i), top + radius}, radius, dot);
  }
}

// left is where the label must end; step is the direction of an arrow clicked in this frame, or 0.
struct DrawnValue {
  float left;
  int step = 0;
};

// The value between its two arrows, over a dot for each choice.
DrawnValue DrawStepper(const RowView& view) {
  constexpr float kBoxInset = 52, kArrowGap = 4;
  const float middle = view.Bounds().Center().y;
  const TaggedValue value(view.row, kOpenValue, (view.slot.right - view.slot.left - Scaled(2 * kMargin)) * 0.45f);
  // The inset of 52 is the arrow's gap of 4, its size of 28 and the row's margin of 20.
  const float boxRight = view.slot.right - Scaled(kBoxInset);
  // The least width keeps the arrows in place while short values change, so repeated clicks land
  // on the same arrow.
  const float boxLeft = boxRight - std::max(value.Width(), Scaled(kLeastValueWidth));
  const float textLeft = (boxLeft + boxRight - value.Width()) / 2;

  const bool dotted = view.row.choices.size() <= kMostDots;
  // Text and dots are centred as one block: the dots add 5 + 6 units below, so the text moves up
  // by half of that, 5.5.
  const float textMiddle = middle - (dotted ? Scaled(kDotGap + kDotSize) / 2 : 0);
  value.Draw(textLeft, textMiddle, color::kBright);
  if (dotted) {
    const float top = textMiddle + ui::LineHeight(kOpenValue) / 2 + Scaled(kDotGap);
    DrawChoiceDots(view.row, textLeft + value.TextWidth() / 2, top);
  }

  const float arrowTop = middle - Scaled(kArrowSize) / 2;
  DrawnValue drawn{boxLeft - Scaled(kArrowGap + kArrowSize)};
  if (ArrowButton("##prev", {drawn.left, arrowTop}, Icon::ChevronLeft, view.editing)) drawn.step = -1;
  if (ArrowButton("##next", {boxRight + Scaled(kArrowGap), arrowTop}, Icon::ChevronRight, view.editing)) drawn.step = 1;
  return drawn;
}

// A changeable row crossfades between its closed value and the stepper, and both are drawn while
// it moves. The arrows are there, and can be clicked, as soon as the emphasis is above 0.
DrawnValue DrawValue(const RowView& view) {
  if (view.row.is_switch) return {DrawSwitchValue(view)};
  if (!view.row.Changeable() || view.emphasis <= 0) return {DrawRowValue(view)};

  // Stays at the far right when the row is fully open, so that the minimum below picks the
  // stepper's edge.
  float compactLeft = view.slot.right;
  if (view.emphasis < 1) {
    // Its block ends before fadingIn begins; otherwise the closed value would be faded twice.
    const Faded fadingOut(1 - view.emphasis);
    compactLeft = DrawRowValue(view);
  }
  const Faded fadingIn(view.emphasis);
  const DrawnValue stepper = DrawStepper(view);
  return {std::min(compactLeft, stepper.left), stepper.step};
}

void DrawBackground(const RowView& view) {
  const Rect bounds = view.Bounds();
  // The focus highlight replaces the plain fill and is drawn at full strength from the first
  // frame, whatever the emphasis.
  if (view.selected && view.bits.focused) {
    ui::FocusHighlight(bounds, kOpenRounding);
  } else if (view.emphasis > 0) {
    ui::FillRect(bounds, White(0.06f * view.emphasis), kOpenRounding);
  }
  // The hover tint and the line under the row belong to the closed form and fade away as it opens.
  if (view.emphasis < 1) {
    const Faded fadingOut(1 - view.emphasis);
    if (view.bits.hovered && !view.selected) ui::FillRect(bounds, White(0.03f), 8);
    ui::FillRect({bounds.x0, bounds.y1 - ui::Hairline(), bounds.x1, bounds.y1}, color::kHairline);
  }
}

Color LabelColor(const RowView& view) {
  if (view.row.disabled) return IsOpen(view) ? color::kSecondary : color::kMuted;
  return IsOpen(view) ? color::kBright : color::kBody;
}

void DrawLabelAndHelp(const RowView& view, float valueLeft) {
  const Rect bounds = view.Bounds();
  const float left = view.slot.left + Scaled(view.row.indented ? 46 : kMargin);
  // Even beside a very wide value the label keeps 60 units, at the price of running into it.
  const float width = std::max(valueLeft - Scaled(24) - left, Scaled(60));
  const float helpOffset = ui::LineHeight(kOpenLabel) + Scaled(3);
  // The text block grows from the label alone to label and help, and is centred at each height, so
  // the label glides upwards as the row opens.
  const float height = std::lerp(ui::LineHeight(kCompactLabel), helpOffset + ui::LineHeight(kSmallText), view.emphasis);
  const float top = bounds.Center().y - height / 2;

  const TextStyle& style = IsOpen(view) ? kOpenLabel : kCompactLabel;
  ui::DrawText(style, {left, top}, LabelColor(view), ui::Ellipsize(style, view.row.label, width));
  if (view.emphasis <= 0) return;
  // While the row is still opening, the help can reach past its bounds; the clip keeps it off the
  // next row.
  ImGui::PushClipRect(bounds.Min(), bounds.Max(), true);
  ui::DrawText(kSmallText, {left, top + helpOffset}, ui::WithAlpha(color::kSecondary, view.emphasis),
               ui::Ellipsize(kSmallText, view.row.CurrentHelp(), width));
  ImGui::PopClipRect();
}

float BottomWithGap(const RowView& view) { return view.Bounds().y1 + Scaled(kOpenGap) * view.emphasis; }

// Ties a dependent row to the one above it.
void DrawIndentLine(const RowView& view) {
  // Runs from the top of the slot to the end of the lower gap, so the lines of neighbouring
  // indented rows join up when no note lies between them.
  const float x = view.slot.left + Scaled(27);
  ui::FillRect({x, view.slot.top, x + ui::Hairline(), BottomWithGap(view)}, White(0.16f));
}

void DrawNote(const RowView& view) {
  // Starts from the moving lower edge, so the note slides down as the row opens. Its own height is
  // the same for open and closed rows.
  const float top = BottomWithGap(view) + Scaled(kNoteGap);
  const Rect box{view.slot.left, top, view.slot.right, top + Scaled(kNoteHeight)};
  ui::DashedRect(box, White(0.16f), 12, 5, 4);
  DrawSmallIcon(Icon::Info, box.x0 + Scaled(kMargin), box.Center().y, color::kSecondary, 1.75f);
  const float left = box.x0 + Scaled(48);
  const std::string note = ui::Ellipsize(kSmallText, view.row.note, box.x1 - Scaled(kMargin) - left);
  ui::DrawText(kSmallText, {left, box.y0}, color::kBody, note, box.Height());
}

}  // namespace

// Returns the top of the row that follows. The first heading sits 12 units below the slot's top
// and later ones 23, to set them off from the rows above.
float DrawRowHeading(std::string_view heading, const RowSlot& slot, bool firstInList) {
  const float left = slot.left + Scaled(kMargin);
  const float top = slot.top + Scaled(firstInList ? 12 : 23);
  ui::DrawText(kHeading, {left, top}, color::kSecondary, heading);
  // Snapped first, so that the hairline and the returned position rest on the same coordinate.
  const float line = ui::Snap(top + Scaled(30));
  ui::FillRect({left, line, slot.right - Scaled(kMargin), line + ui::Hairline()}, White(0.14f));
  return line + ui::Hairline() + Scaled(2);
}

// The box used for both drawing and hit tests, without the gaps and the note. At an emphasis of
// 0.5 it begins 2 units into the slot and is 48 + 19 = 67 high.
Rect RowView::Bounds() const {
  const float top = slot.top + Scaled(kOpenGap) * emphasis;
  const float height = Scaled(kCompactHeight + kOpenExtraHeight * emphasis);
  return {slot.left + (row.indented ? Scaled(kIndent) : 0), top, slot.right, top + height};
}

// Larger than the switch by 8 units on each side, to make it easier to hit.
Rect RowView::SwitchTarget() const { return SwitchRect(Bounds()).Grown(Scaled(8)); }

float RowView::SlotBottom() const {
  // Must add up to what DrawNote uses, 6 + 52 + 5 = 63 units with the gap after it, or the next
  // row would overlap the note.
  return BottomWithGap(*this) + (row.note.empty() ? 0 : Scaled(kNoteGap + kNoteHeight + kGapAfterNote));
}

int RowView::Draw() const {
  DrawBackground(*this);
  // Comes before the label, which is shortened to end left of the value.
  const DrawnValue value = DrawValue(*this);
  DrawLabelAndHelp(*this, value.left);
  if (row.indented) DrawIndentLine(*this);
  if (!row.note.empty()) DrawNote(*this);
  return value.step;
}

}  // namespace launcher
