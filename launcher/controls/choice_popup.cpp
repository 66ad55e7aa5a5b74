/*
 * Shows one drop-down list at a time over the page and hands the picked index back to the row that
 * opened it. Open copies the labels; from then on the row calls Follow in every frame, which moves
 * the anchor and proves that the row is still there, and Draw has to come after it in the same
 * frame. A pick made in Draw waits in chosen_ until the next Follow takes it. A row_ of 0 means
 * closed, so assigning an empty object closes the list.
 */
#include "launcher/controls/choice_popup.h"

#include <algorithm>
#include <utility>

#include "launcher/controls/row_widgets.h"
#include "launcher/shell/page_frame.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr char kPopupId[] = "##choice_list";
constexpr float kInset = 6, kGap = 6;
constexpr float kCheckSize = 16;

}  // namespace

void ChoicePopup::Open(ImGuiID row, std::span<const std::string> labels, std::size_t current, const Rect& anchor) {
  *this = {};
  // Without labels the list stays closed, which also keeps the size() - 1 below from wrapping
  // around.
  if (labels.empty()) return;
  row_ = row;
  rowFrame_ = ImGui::GetFrameCount();
  labels_.assign(labels.begin(), labels.end());
  current_ = std::min(current, labels.size() - 1);
  anchor_ = anchor;
}

std::optional<std::size_t> ChoicePopup::Follow(const Rect& anchor) {
  anchor_ = anchor;
  rowFrame_ = ImGui::GetFrameCount();
  // The exchange empties the whole object and reads the pick from the old value, so a pick is
  // given out once.
  return chosen_ ? std::exchange(*this, {}).chosen_ : std::nullopt;
}

void ChoicePopup::Draw() {
  if (row_ == 0) return;
  // ImGui derives a popup's id from the ID stack, so it is opened here, under the same stack as
  // BeginPopup, and not in Open.
  if (!std::exchange(shown_, true)) ImGui::OpenPopup(kPopupId);

  const Rect bounds = Bounds();
  ImGui::SetNextWindowPos(bounds.Min());
  ImGui::SetNextWindowSize(bounds.Size());
  const BareWindowStyle style;
  // False once ImGui has closed the popup by itself, as after a click outside; row_ must then be
  // cleared too.
  if (!ImGui::BeginPopup(kPopupId, kBareWindowFlags)) {
    *this = {};
    return;
  }

  ui::Panel(bounds, color::kRaisedPanel, color::kHairline, kRowRounding);
  const Rect inner = bounds.Grown(-Scaled(kInset));
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const float top = inner.y0 + static_cast<float>(i) * Scaled(kRowHeight);
    DrawChoice(i, {inner.x0, top, inner.x1, top + Scaled(kRowHeight)});
  }

  // The row goes with its controller.
  const bool rowGone = rowFrame_ != ImGui::GetFrameCount();
  // B cancels only while nothing is picked.
  if (rowGone || (!chosen_ && ui::ActionPressed(Action::B))) *this = {};
  // After a pick the popup closes, but the state stays for Follow to collect.
  if (row_ == 0 || chosen_) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Below the anchor, or above it when the footer is in the way.
Rect ChoicePopup::Bounds() const {
  const float height = Scaled(2 * kInset + static_cast<float>(labels_.size()) * kRowHeight);
  float top = anchor_.y1 + Scaled(kGap);
  if (top + height > FooterRect(ImGui::GetMainViewport()->Size).y0) top = anchor_.y0 - Scaled(kGap) - height;
  return Rect::At(ui::Snap(ImVec2{anchor_.x0, top}), {anchor_.Width(), height});
}

void ChoicePopup::DrawChoice(std::size_t index, const Rect& rect) {
  const bool current = index == current_;
  ImGui::PushID(static_cast<int>(index));
  const ItemBits bits = ui::Item("##value", rect);
  ImGui::PopID();
  if (current) ImGui::SetItemDefaultFocus();
  if (bits.pressed) chosen_ = index;

  if (bits.focused || bits.hovered) {
    ui::FillRect(rect, bits.focused ? ui::WithAlpha(color::kAccent, 0.16f) : color::kFocusWash, kValueRounding);
  }
  ui::DrawText(kValueText, {rect.x0 + Scaled(14), rect.y0}, bits.focused || current ? color::kBright : color::kBody,
               ui::Ellipsize(kValueText, labels_[index], rect.Width() - Scaled(54)), rect.Height());
  if (!current) return;
  ui::DrawIcon(Icon::Check, {rect.x1 - Scaled(30), rect.Center().y - Scaled(kCheckSize) / 2}, kCheckSize,
               color::kAccent);
}

}  // namespace launcher
