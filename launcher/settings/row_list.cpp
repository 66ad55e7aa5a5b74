/*
 * Draws the rows of a settings page and decides which one is selected, and so open. Each frame
 * builds a ListFrame, which first moves the selection after the mouse or the focus, then draws the
 * rows and applies presses and steps, and last tells the App where the focus may go. What must
 * outlive the frame, such as the selection, the fades and the row rectangles, is kept in the App's
 * settingsPage. Hit tests by the mouse use the rectangles of the frame before.
 */
#include "launcher/settings/row_list.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "launcher/settings/row_view.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

constexpr char kRowItem[] = "##row";
// Added to the right of the scroll area, while the rows keep the width of the area passed in.
constexpr float kScrollbarRoom = 16;
constexpr float kFadeSeconds = 0.2f;
// Rows that the mouse only passes over stay closed.
constexpr double kHoverSeconds = 0.08;
// The scroll range follows the rows a frame late, so the focused row is kept in view for longer than it moves.
constexpr double kRevealSeconds = kFadeSeconds + 0.05;
constexpr auto kKeepAwake = 100ms;

// Cubic easing that gives exactly 0 at 0 and 1 at 1, which the drawing code tests for. A quarter
// of the way in it has reached 0.0625.
float EaseInOut(float t) { return t < 0.5f ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3.0f) / 2; }

// Has to push the same key and item name as DrawRows and DrawRow, in the same window; otherwise
// the focus would never match a row.
ImGuiID RowId(const OptionRow& row) {
  ImGui::PushID(row.key.c_str());
  const ImGuiID id = ImGui::GetID(kRowItem);
  ImGui::PopID();
  return id;
}

// One frame of the list. It lives inside the scroll area.
class ListFrame {
 public:
  ListFrame(App& app, std::span<OptionRow> rows)
      : app_(app), state_(app.settingsPage), rows_(rows), selected_(state_.settings_row[app.page]) {
    for (const OptionRow& row : rows) ids_.push_back(RowId(row));
    // selected_ refers to the page's stored row, so this also corrects the stored value when the
    // list has become shorter. With no rows the subtraction would wrap around, hence the early
    // return in RowList.
    selected_ = std::min(selected_, rows.size() - 1);
  }

  // The order matters: stale rectangles are cleared before the mouse is tested against them, the
  // selection is settled before the rows fade towards it, and the focus is handed over after a
  // press or step may have moved the selection.
  bool Run(const Rect& area) {
    ContinueFromLastFrame();
    FollowPointerOrFocus(area);
    DrawRows(area.Width());
    HandOverFocus();
    state_.settings_row_key = rows_[selected_].key;
    // Fades, the hover delay and the reveal advance only as frames are drawn, even when no input
    // arrives.
    if (moving_ || state_.hover_row || Revealing()) app_.keepAwakeUntil = std::chrono::steady_clock::now() + kKeepAwake;
    return changed_;
  }

 private:
  // A list that was not on the screen a frame ago appears as it is, without movement.
  void ContinueFromLastFrame() {
    const bool continues = state_.rows_frame == ImGui::GetFrameCount() - 1 && state_.rows_category == app_.page;
    animates_ = continues && ui::AnimationsEnabled();
    if (!continues) {
      state_.row_rects.clear();
      state_.hover_row.reset();
    }
    state_.rows_frame = ImGui::GetFrameCount();
    state_.rows_category = app_.page;
  }

  void FollowPointerOrFocus(const Rect& area) {
    const ImVec2 movement = ImGui::GetIO().MouseDelta;
    if (movement.x != 0 || movement.y != 0) state_.mouse_moved = true;
    // Tested after the mouse, so a key or pad move wins when both happen in one frame. The flag
    // then holds until the other kind of input comes.
    if (GImGui->NavMoveSubmitted || GImGui->NavActivateId != 0 || ui::FocusRequestPending()) state_.mouse_moved = false;
    if (state_.mouse_moved) {
      FollowPointer(area);
    } else {
      FollowFocus();
    }
  }

  void FollowFocus() {
    state_.hover_row.reset();
    // ImGui drops the focus when a pad moves on from an item that is partly out of view, as an opening row can be.
    ImGuiContext& g = *GImGui;
    if (g.NavMoveSubmitted && g.NavId == 0 && g.NavWindow == g.CurrentWindow) g.NavId = ids_[selected_];

    // A pending focus request counts before the present focus, so the selection doesn't lag behind
    // it. Focus outside the list leaves the selection alone.
    const auto focused = RowWithId(ui::FocusRequestPending() ? ui::FocusRequestId() : ui::FocusedId());
    if (!focused || focused == selected_) return;
    selected_ = *focused;
    state_.reveal_until = ImGui::GetTime() + kRevealSeconds;
  }

  // A row must stay under the mouse for kHoverSeconds before it opens. Moving to another row
  // restarts the wait, and leaving the rows or returning to the selected one ends it.
  void FollowPointer(const Rect& area) {
    const auto hovered = RowUnderMouse(area);
    if (!hovered || hovered == selected_) {
      state_.hover_row.reset();
    } else if (hovered != state_.hover_row) {
      state_.hover_row = hovered;
      state_.hover_since = ImGui::GetTime();
    } else if (ImGui::GetTime() - state_.hover_since >= kHoverSeconds) {
      selected_ = *hovered;
      state_.hover_row.reset();
    }
  }

  [[nodiscard]] std::optional<std::size_t> RowWithId(ImGuiID id) const {
    const auto found = std::ranges::find(ids_, id);
    if (found == ids_.end()) return std::nullopt;
    return found - ids_.begin();
  }

  [[nodiscard]] std::optional<std::size_t> RowUnderMouse(const Rect& area) const {
    const ImVec2 mouse = ImGui::GetMousePos();
    if (!area.Contains(mouse) || !ImGui::IsWindowHovered()) return std::nullopt;
    // The rectangles are from the last frame, as this frame's rows are not laid out yet. Their
    // number can differ from the rows now present, so the shorter of the two sets the bound.
    for (std::size_t i = 0; i < std::min(rows_.size(), state_.row_rects.size()); ++i) {
      if (state_.row_rects[i].Contains(mouse)) return i;
    }
    return std::nullopt;
  }

  void DrawRows(float width) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    RowSlot slot{origin.x, origin.x + width, origin.y};
    state_.row_rects.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      // Taken before the heading moves the slot down, so that revealing a row shows its heading as
      // well.
      const float top = slot.top;
      if (!rows_[i].heading.empty()) slot.top = DrawRowHeading(rows_[i].heading, slot, i == 0);
      ImGui::PushID(rows_[i].key.c_str());
      slot.top = DrawRow(i, slot);
      ImGui::PopID();
      if (i == selected_ && Revealing()) {
        const ImRect withHeadingAndNote(slot.left, top, slot.right, slot.top);
        ImGui::ScrollToRect(ImGui::GetCurrentWindow(), withHeadingAndNote, ImGuiScrollFlags_KeepVisibleEdgeY);
      }
    }
    // The rows take no room in ImGui's layout; this gives the area its height to scroll over.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width, slot.top - origin.y});
  }

  [[nodiscard]] bool Revealing() const { return !state_.mouse_moved && ImGui::GetTime() < state_.reveal_until; }

  // Returns where the next row begins.
  float DrawRow(std::size_t index, const RowSlot& slot) {
    RowView view{rows_[index], slot, EaseInOut(AdvanceFade(index)), index == selected_};
    // Lets the arrow buttons, which are submitted later and lie on top of the row, receive the
    // mouse.
    ImGui::SetNextItemAllowOverlap();
    view.bits = ui::Item(kRowItem, view.Bounds());
    HandleMove(index);
    if (view.bits.pressed) HandlePress(index, view);

    // Read after the press is handled, so the arrows show a change of editing in the same frame.
    view.editing = ui::IsEditing(ids_[index]);
    if (const int direction = view.Draw(); direction != 0) {
      Step(index, direction);
      // The click gave the focus to the arrow, from where the keys would lead nowhere.
      ui::RequestFocus(ids_[index], false);
    }
    state_.row_rects.push_back(view.Bounds());
    return view.SlotBottom();
  }

  // A row seen for the first time starts at its target and doesn't animate. At 60 frames a second
  // the stride is 0.0167 / 0.2 = 0.083, about twelve frames for a full fade; without animation a
  // stride of 1 gets there at once.
  float AdvanceFade(std::size_t index) {
    const float target = index == selected_ ? 1 : 0;
    float& fade = state_.row_fade.try_emplace(ids_[index], target).first->second;
    const float stride = animates_ ? ImGui::GetIO().DeltaTime / kFadeSeconds : 1;
    fade = std::clamp(target, fade - stride, fade + stride);
    if (fade != target) moving_ = true;
    return fade;
  }

  // Left leads back to the chip in settings_chip_id. The move is cancelled afterwards, or ImGui
  // would carry it out as well.
  void HandleMove(std::size_t index) {
    if (const int direction = ui::EditStep(ids_[index]); direction != 0) Step(index, direction);
    if (ui::FocusedId() != ids_[index]) return;
    const ImGuiDir move = SubmittedMove();
    if (move != ImGuiDir_Left && move != ImGuiDir_Right) return;
    // Right stays on the row, and shows the cursor like any other move.
    ui::RequestFocus(move == ImGuiDir_Left ? state_.settings_chip_id : ids_[index]);
    ImGui::NavMoveRequestCancel();
  }

  void HandlePress(std::size_t index, const RowView& view) {
    const OptionRow& row = rows_[index];
    selected_ = index;
    if (row.on_activate) {
      row.on_activate();
    } else if (row.is_switch) {
      const ImVec2 clickedAt = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
      // Unless the mouse is idle, the click must have begun on the switch; elsewhere on the row it
      // merely selects.
      if (ui::MouseIdle() || view.SwitchTarget().Contains(clickedAt)) Step(index, 1);
    } else if (row.Changeable() && ui::MouseIdle()) {
      // A second press on the same row ends the editing; 0 stands for no row.
      ui::SetEditing(ui::IsEditing(ids_[index]) ? 0 : ids_[index]);
    }
  }

  void Step(std::size_t index, int direction) {
    // A step that the row refuses neither selects it nor reports a change.
    if (!rows_[index].Step(direction)) return;
    selected_ = index;
    changed_ = true;
  }

  void HandOverFocus() {
    std::vector<FocusSection> sections;
    for (const ImGuiID id : ids_) sections.push_back({id, id});
    // Each row is a section of its own, with itself as the focus target.
    app_.StepSectionFocus(sections);
    app_.defaultFocusId = ids_[selected_];
    if (RowWithId(ui::FocusedId())) app_.backFocusId = state_.settings_chip_id;
  }

  App& app_;
  SettingsPageState& state_;
  std::span<OptionRow> rows_;
  std::size_t& selected_;
  std::vector<ImGuiID> ids_;
  bool animates_ = false;
  bool moving_ = false;
  bool changed_ = false;
};

}  // namespace

bool RowList(App& app, std::span<OptionRow> rows, const Rect& area) {
  if (rows.empty()) return false;
  // Each category scrolls by itself.
  ImGui::PushID(static_cast<int>(app.page));
  ui::BeginScrollArea("##settings_rows", {area.x0, area.y0, area.x1 + ui::Scaled(kScrollbarRoom), area.y1});
  const bool changed = ListFrame(app, rows).Run(area);
  ui::EndScrollArea();
  ImGui::PopID();
  return changed;
}

ImGuiDir SubmittedMove() { return GImGui->NavMoveSubmitted ? GImGui->NavMoveDir : ImGuiDir_None; }

}  // namespace launcher
