/*
 * Builds the launcher's items on ImGui's internal navigation, adding focus requests, an editing
 * mode and named actions. BeginFrameFocus ages the waiting request and starts the search for the
 * first item, each item then passes through ItemBehavior, which may fulfil the request, and
 * EndFrameFocus returns the first one found. The request and the editing row outlive the frame in
 * one shared state.
 */
#include "launcher/ui/focus.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>

namespace launcher::ui {
namespace {

constexpr int kRequestFrames = 3;

struct ActionKeys {
  ImGuiKey pad;
  ImGuiKey keyboard;
};
// Indexed by the value of Action, so the rows must stay in the order of that enum.
constexpr std::array<ActionKeys, 7> kActionKeys = {{
    {ImGuiKey_GamepadFaceDown, ImGuiKey_Enter},
    {ImGuiKey_GamepadFaceRight, ImGuiKey_Escape},
    {ImGuiKey_GamepadFaceLeft, ImGuiKey_F},
    {ImGuiKey_GamepadFaceUp, ImGuiKey_R},
    {ImGuiKey_GamepadL1, ImGuiKey_Q},
    {ImGuiKey_GamepadR1, ImGuiKey_E},
    {ImGuiKey_GamepadBack, ImGuiKey_P},
}};

// Without the triggers: a guitar's tilt or whammy bar may rest on one.
constexpr std::array kPadButtons = {
    ImGuiKey_GamepadStart,  ImGuiKey_GamepadBack,     ImGuiKey_GamepadFaceLeft, ImGuiKey_GamepadFaceRight,
    ImGuiKey_GamepadFaceUp, ImGuiKey_GamepadFaceDown, ImGuiKey_GamepadDpadLeft, ImGuiKey_GamepadDpadRight,
    ImGuiKey_GamepadDpadUp, ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadL1,       ImGuiKey_GamepadR1,
    ImGuiKey_GamepadL3,     ImGuiKey_GamepadR3,
};

struct FocusRequest {
  ImGuiID id = 0;
  bool showCursor = false;
  int framesWaited = 0;
};

struct FocusState {
  FocusRequest request;
  bool capturingFirst = false;
  ImGuiID firstId = 0;
  ImGuiID editingId = 0;
} state;

void HonourRequest(ImGuiID id, const ImRect& bounds) {
  const ImGuiID active = GImGui->ActiveId;
  // While another item is active, such as a text field being typed in, the request stays in place
  // for a later frame.
  if (state.request.id != id || (active != 0 && active != id)) return;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::SetFocusID(id, window);
  // Comes after SetFocusID, which can itself hide the cursor.
  if (state.request.showCursor) ImGui::SetNavCursorVisible(true);
  ImGui::ScrollToRect(window, bounds, ImGuiScrollFlags_KeepVisibleEdgeY);
  state.request = {};
}

// ImGui also activates the focused item with the north or west button, which are actions of their own here.
bool PressedByAnotherAction() {
  return (ImGui::IsKeyDown(ImGuiKey_GamepadFaceUp) || ImGui::IsKeyDown(ImGuiKey_GamepadFaceLeft)) &&
         !ImGui::IsKeyDown(ImGuiKey_GamepadFaceDown);
}

bool ShowsFocus(ImGuiID id) {
  const ImGuiContext& g = *GImGui;
  // Root windows are compared, so an item in a child window still shows its focus.
  return g.NavId == id && g.NavCursorVisible && g.NavWindow && g.NavWindow->RootWindow == g.CurrentWindow->RootWindow;
}

}  // namespace

ItemBits ItemBehavior(ImGuiID id, const Rect& rect, bool focusable) {
  const ImRect bounds(rect.Min(), rect.Max());
  if (!focusable) {
    ImGui::ItemAdd(bounds, 0);
    return {};
  }

  const bool navigable = !(GImGui->CurrentItemFlags & ImGuiItemFlags_NoNav);
  // Taken before the visibility test, so a first item that is scrolled out of view counts too.
  if (state.capturingFirst && state.firstId == 0 && navigable) state.firstId = id;
  const bool visible = ImGui::ItemAdd(bounds, id);
  // Must come before the return for clipped items: a requested item may lie out of view, and this
  // call is what scrolls to it.
  HonourRequest(id, bounds);
  if (!visible) return {};

  ItemBits bits;
  // ButtonBehavior stands first because it also fills hovered and held, which must happen even
  // when the press is then rejected.
  bits.pressed = ImGui::ButtonBehavior(bounds, id, &bits.hovered, &bits.held) && !PressedByAnotherAction();
  bits.focused = ShowsFocus(id);
  if (bits.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return bits;
}

ItemBits Item(const char* id, const Rect& rect, bool focusable) {
  return ItemBehavior(ImGui::GetID(id), rect, focusable);
}

// Remembers whether it pushed the flag, so that the destructor pops exactly what was pushed.
NoNavigation::NoNavigation(bool active) : active_(active) {
  if (active_) ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
}

NoNavigation::~NoNavigation() {
  if (active_) ImGui::PopItemFlag();
}

void RequestFocus(ImGuiID id, bool showCursor) { state.request = {id, showCursor, 0}; }

bool FocusRequestPending() { return state.request.id != 0; }

ImGuiID FocusRequestId() { return state.request.id; }

ImGuiID FocusedId() { return GImGui->NavId; }

void BeginFrameFocus() {
  // The count is left alone while an item is active. Otherwise it reaches 1, 2 and 3 with the
  // request kept, and the fourth call drops it.
  if (FocusRequestPending() && GImGui->ActiveId == 0 && ++state.request.framesWaited > kRequestFrames) {
    state.request = {};
  }
  state.capturingFirst = true;
  state.firstId = 0;
}

ImGuiID EndFrameFocus() {
  state.capturingFirst = false;
  return state.firstId;
}

void SetEditing(ImGuiID id) { state.editingId = id; }

bool AnyEditing() {
  // Asking is what ends the mode: an id that no longer has the focus is cleared here. SetEditing
  // therefore has to name the item that is focused, or the next query forgets it.
  if (state.editingId != FocusedId()) state.editingId = 0;
  return state.editingId != 0;
}

bool IsEditing(ImGuiID id) { return AnyEditing() && state.editingId == id; }

int EditStep(ImGuiID id) {
  if (!IsEditing(id) || !GImGui->NavMoveSubmitted) return 0;
  const ImGuiDir direction = GImGui->NavMoveDir;
  // Cancels a move in any direction, so up and down return 0 and do not leave the row either.
  ImGui::NavMoveRequestCancel();
  return direction == ImGuiDir_Left ? -1 : direction == ImGuiDir_Right ? 1 : 0;
}

bool ActionPressed(Action action) {
  const ActionKeys& keys = kActionKeys[static_cast<std::size_t>(action)];
  // The pad is asked before the text field test, so its buttons work while the player types.
  if (ImGui::IsKeyPressed(keys.pad, false)) return true;
  if (ImGui::GetIO().WantTextInput && action != Action::B) return false;
  return ImGui::IsKeyPressed(keys.keyboard, false);
}

bool AnyPadButtonDown() {
  return std::ranges::any_of(kPadButtons, [](ImGuiKey key) { return ImGui::IsKeyDown(key); });
}

// A click presses an item in the frame in which its button comes up.
bool MouseIdle() {
  return !ImGui::IsMouseDown(ImGuiMouseButton_Left) && !ImGui::IsMouseReleased(ImGuiMouseButton_Left);
}

bool AnyPopupOpen() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup); }

void ResetFocus() { state = {}; }

}  // namespace launcher::ui
