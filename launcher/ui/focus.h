#pragma once

#include "launcher/ui/geometry.h"

// Items and their navigation by keyboard and pad, on top of ImGui's.
namespace launcher::ui {

struct ItemBits {
  bool hovered = false;
  bool held = false;
  bool pressed = false;
  bool focused = false;  // holds the navigation focus while the navigation cursor shows
};

// An item that is not focusable only takes its place and reports nothing.
ItemBits ItemBehavior(ImGuiID id, const Rect& rect, bool focusable = true);
ItemBits Item(const char* id, const Rect& rect, bool focusable = true);

// While one lives, the items submitted answer to the mouse alone.
class NoNavigation {
 public:
  explicit NoNavigation(bool active = true);
  ~NoNavigation();
  NoNavigation(const NoNavigation&) = delete;
  NoNavigation& operator=(const NoNavigation&) = delete;

 private:
  bool active_;
};

// Waits three frames for the item to appear, and longer while another item is active. Replaces an earlier request.
void RequestFocus(ImGuiID id, bool showCursor = true);
[[nodiscard]] bool FocusRequestPending();
[[nodiscard]] ImGuiID FocusRequestId();
// The item that holds the navigation focus, whether or not the cursor shows.
[[nodiscard]] ImGuiID FocusedId();

void BeginFrameFocus();
// Returns the first focusable item since BeginFrameFocus, or 0.
ImGuiID EndFrameFocus();

// A row in editing mode turns left and right into value steps. The mode ends when the row loses the focus.
void SetEditing(ImGuiID id);
[[nodiscard]] bool IsEditing(ImGuiID id);
[[nodiscard]] bool AnyEditing();
// -1, 0 or +1. Swallows the navigation move of the editing row.
[[nodiscard]] int EditStep(ImGuiID id);

// Named after an Xbox pad. Their keys are Enter, Escape, F, R, Q, E and P.
enum class Action { A, B, X, Y, LB, RB, View };

// Pressed in this frame, without repeat. While a text field is typed in, Escape is the only key that counts.
[[nodiscard]] bool ActionPressed(Action action);
[[nodiscard]] bool AnyPadButtonDown();
// Neither held nor just released: a press in this frame came from the keyboard or a pad.
[[nodiscard]] bool MouseIdle();
[[nodiscard]] bool AnyPopupOpen();

// Forgets the waiting request and the editing row, whose ids mean nothing to another ImGui context.
void ResetFocus();

}  // namespace launcher::ui
