/*
 * Draws the launcher's two modal dialogs, one with information and one with a question. ShowInfo
 * and Confirm only fill in state; the draw methods, called each frame, open the popup, lay it out
 * and read the answer. FullWindowModal ties ImGui's begin and end to a scope, so closing a popup
 * must happen while that object lives. Both dialogs ignore dismissal in their first visible frame,
 * and the question also ignores acceptance there.
 */
#include "launcher/shell/dialogs.h"

#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "launcher/shell/app.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/page_frame.h"
#include "launcher/ui/ui.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr TextStyle kTitle{Font::DisplayMedium, 28, 0.015f};
constexpr float kTitleStep = 1.15f;
constexpr float kBodyStep = 1.5f;
constexpr float kPanelRounding = 18;
constexpr float kQuestionWidth = 520;

constexpr ButtonStyle kCloseButton{.label = {Font::SemiBold, 14}, .height = 34, .padding = 16, .rounding = 10};
constexpr PadButtonStyle kCancelButton{.kind = PadButtonKind::Normal, .glyph = Action::B};
constexpr PadButtonStyle kActionButton{.kind = PadButtonKind::Accent, .glyph = Action::A};

// The second rectangle limits where a click counts: the info dialog leaves out the footer, while
// the question takes the whole window.
bool ClickedOutside(const Rect& panel, const Rect& within) {
  const ImVec2 mouse = ImGui::GetMousePos();
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left) && within.Contains(mouse) && !panel.Contains(mouse);
}

Rect InfoPanel(const InfoDialog& dialog, const Rect& dimmed) {
  const float right = dimmed.x1 - Scaled(56);
  // The panel hangs on the right edge and grows leftwards, to 600 units for a release history and
  // 400 otherwise.
  return {right - Scaled(dialog.releaseHistory ? 600 : 400), dimmed.y0 + Scaled(84), right, dimmed.y1 - Scaled(12)};
}

// Returns the bottom of the title.
float DrawInfoHeading(const InfoDialog& dialog, const Rect& content) {
  constexpr TextStyle kKicker{Font::SemiBold, 14};
  // Narrows the title so that its lines wrap before they reach the close button in the same
  // corner.
  constexpr float kRoomForClose = 70;
  ui::DrawText(kKicker, content.Min(), color::kSecondary, dialog.kicker);
  const float top = content.y0 + ui::LineHeight(kKicker) + Scaled(6);
  return top + ui::DrawWrappedText(kTitle, {content.x0, top}, content.Width() - Scaled(kRoomForClose), kTitleStep,
                                   color::kBright, dialog.title);
}

// The pad has nothing to focus in a text, so up and down scroll it.
void ScrollWithKeys() {
  constexpr float kUnitsPerSecond = 600;
  const auto held = [](std::initializer_list<ImGuiKey> keys) {
    return std::ranges::any_of(keys, [](ImGuiKey key) { return ImGui::IsKeyDown(key); });
  };
  // Each side yields 0 or 1, so opposite keys held together cancel out.
  const int direction = held({ImGuiKey_DownArrow, ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadLStickDown}) -
                        held({ImGuiKey_UpArrow, ImGuiKey_GamepadDpadUp, ImGuiKey_GamepadLStickUp});
  if (direction == 0) return;
  // Caps the step after a slow frame: 600 units per second times 1/30 gives at most 20 units, so a
  // hitch does not make the text jump.
  constexpr float kLongestFrame = 1.0f / 30;
  const float step = ui::Snap(Scaled(kUnitsPerSecond) * std::min(ImGui::GetIO().DeltaTime, kLongestFrame));
  // At very high frame rates the snapped step could be zero; at least one pixel keeps the text
  // moving.
  ImGui::SetScrollY(ImGui::GetScrollY() + static_cast<float>(direction) * std::max(step, 1.0f));
}

void DrawInfoBody(const InfoDialog& dialog, float width) {
  constexpr TextStyle kBody{Font::Regular, 16}, kPoint{Font::Regular, 15};
  constexpr float kIndent = 20;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  float y = origin.y;
  // The callback draws at the origin and returns the height it used, which pushes the body and the
  // points down.
  if (dialog.releaseHistory) y += dialog.releaseHistory(origin, width);
  if (!dialog.body.empty()) {
    y += ui::DrawWrappedText(kBody, {origin.x, y}, width, kBodyStep, color::kBody, dialog.body) + Scaled(18);
  }
  for (const std::string& point : dialog.points) {
    ImGui::GetWindowDrawList()->AddCircleFilled({origin.x + Scaled(5), y + Scaled(12)}, Scaled(3), color::kMuted, 12);
    y += ui::DrawWrappedText(kPoint, {origin.x + Scaled(kIndent), y}, width - Scaled(kIndent), kBodyStep,
                             color::kSecondary, point) +
         Scaled(14);
  }
  // The text is placed by coordinates, without moving ImGui's cursor. The dummy item claims the
  // whole height, from which the scroll area learns how far it can scroll.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, y - origin.y});
}

enum class Answer { None, Cancel, Accept };

// Places the buttons from the panel's lower right corner leftwards, so a longer action label moves
// Cancel to the left.
Answer AnswerButtons(const ConfirmDialog& dialog, const Rect& panel, bool takeFocus) {
  const ImVec2 corner = panel.Grown(-Scaled(kDialogPadding)).Max();
  const ImVec2 action =
      corner - ImVec2{ui::PadButtonWidth(kActionButton, dialog.actionLabel), Scaled(kActionButton.height)};
  const ImVec2 cancel{action.x - Scaled(12) - ui::PadButtonWidth(kCancelButton, Tr(Text::Cancel)), action.y};

  const bool cancelled = ui::PadButton("##confirm_cancel", cancel, kCancelButton, Tr(Text::Cancel)).pressed;
  // Applies to the next item submitted, so it must stand directly before the action button.
  if (takeFocus) ImGui::SetKeyboardFocusHere();
  const bool accepted = ui::PadButton("##confirm_action", action, kActionButton, dialog.actionLabel).pressed;
  // ImGui activates nothing while its cursor is hidden, yet the button shows its key.
  const bool acceptedByKey = !GImGui->NavCursorVisible && ui::ActionPressed(Action::A);
  // Cancel wins when both answers arrive in the same frame.
  return cancelled ? Answer::Cancel : accepted || acceptedByKey ? Answer::Accept : Answer::None;
}

// Shortens the address for display only; AskOpenUrl opens the full one. At most one closing slash
// is removed.
std::string_view ShortAddress(std::string_view address) {
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (address.starts_with(scheme)) address.remove_prefix(scheme.size());
  }
  if (address.ends_with('/')) address.remove_suffix(1);
  return address;
}

}  // namespace

// Measures both texts before drawing, because the panel's height decides where a centred panel
// begins. The returned rectangle is what the buttons and the outside click are placed against.
Rect DrawQuestion(std::string_view title, std::string_view body, float panelWidth, const Rect& dimmed) {
  constexpr TextStyle kBody{Font::Regular, 15};
  const float width = Scaled(panelWidth - 2 * kDialogPadding);
  const float titleHeight = ui::WrappedTextHeight(kTitle, width, kTitleStep, title);
  const float bodyHeight = ui::WrappedTextHeight(kBody, width, kBodyStep, body);
  const float bodyGap = bodyHeight > 0 ? Scaled(12) : 0;
  // Three paddings: above the title, between text and buttons, and below the buttons.
  const ImVec2 size{Scaled(panelWidth),
                    titleHeight + bodyGap + bodyHeight + Scaled(3 * kDialogPadding + kActionButton.height)};

  const Rect panel = ui::Snap(Rect::At(dimmed.Center() - size / 2, size));
  const ImVec2 top = panel.Grown(-Scaled(kDialogPadding)).Min();
  ui::Panel(panel, color::kPanel, color::kHairline, kPanelRounding);
  ui::DrawWrappedText(kTitle, top, width, kTitleStep, color::kBright, title);
  ui::DrawWrappedText(kBody, {top.x, top.y + titleHeight + bodyGap}, width, kBodyStep, color::kSecondary, body);
  return panel;
}

FullWindowModal::FullWindowModal(const char* id, bool open, ImVec2 size) {
  // A dialog that another one has displaced comes back when that one closes.
  if (open || !ui::AnyPopupOpen()) ImGui::OpenPopup(id);
  ImGui::SetNextWindowPos(WindowRect(size).Min());
  ImGui::SetNextWindowSize(size);
  const BareWindowStyle style;
  // ImGui would dim the whole window behind a modal. The dialogs dim just the part above the
  // footer themselves, so its own dimming is switched off while the popup begins.
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, color::kNone);
  visible_ = ImGui::BeginPopupModal(id, nullptr, kBareWindowFlags);
  ImGui::PopStyleColor();
}

FullWindowModal::~FullWindowModal() {
  // ImGui allows EndPopup only after a begin that returned true.
  if (visible_) ImGui::EndPopup();
}

// Replaces the whole state, so a dialog already open takes on the new text, and a release history
// from before is gone.
void App::ShowInfo(std::string kicker, std::string title, std::string body, std::vector<std::string> points) {
  infoDialog = {.open = true,
                .kicker = std::move(kicker),
                .title = std::move(title),
                .body = std::move(body),
                .points = std::move(points)};
}

void App::Confirm(std::string title, std::string body, std::string actionLabel, std::function<void()> action) {
  // The first question stays until it is answered; one asked meanwhile is dropped together with
  // its action.
  if (confirmDialog.open) return;
  confirmDialog = {.open = true,
                   .title = std::move(title),
                   .body = std::move(body),
                   .actionLabel = std::move(actionLabel),
                   .action = std::move(action)};
}

void App::AskOpenUrl(std::string address) {
  // Built before the address moves into the action below, which leaves this string unspecified.
  std::string body = Format(Text::OpenBrowserBody, ShortAddress(address));
  Confirm(Tr(Text::OpenBrowserTitle), std::move(body), Tr(Text::Open),
          [address = std::move(address)] { OpenUrl(address); });
}

void App::AskQuit() {
  // The action only raises a request and closes nothing while the dialog is still being drawn.
  Confirm(Tr(Text::QuitTitle), Tr(Text::QuitBody), Tr(Text::Quit), [this] { request = Request::Close; });
}

void App::DrawInfoDialog(ImVec2 size) {
  if (!infoDialog.open) return;
  const FullWindowModal modal("##info", !infoDialog.popupOpened, size);
  if (!modal) return;
  // Set only once the popup is visible, so a dialog that had to wait behind another still gets its
  // first-frame treatment.
  const bool firstFrame = !std::exchange(infoDialog.popupOpened, true);

  const Rect dimmed = AboveFooter(size);
  const Rect panel = InfoPanel(infoDialog, dimmed);
  ui::FillRect(dimmed, color::kModalDim);
  ui::Panel(panel, color::kRaisedPanel, color::kHairline, kPanelRounding);

  const char* close = Tr(Text::Close);
  const ImVec2 closeAt{panel.x1 - Scaled(23) - ui::ButtonWidth(kCloseButton, close), panel.y0 + Scaled(23)};
  if (firstFrame) ui::RequestFocus(ImGui::GetID("##info_close"), ShowsCursor());
  const bool closePressed = ui::Button("##info_close", closeAt, kCloseButton, close);

  const Rect content = panel.Grown(-Scaled(kDialogPadding));
  const float bodyTop = DrawInfoHeading(infoDialog, content) + Scaled(14);
  ui::BeginScrollArea("##info_body", {content.x0, bodyTop, content.x1 + Scaled(10), panel.y1 - Scaled(24)});
  // ImGui remembers the scroll position by window name, so a new text would otherwise open where
  // the last one was left.
  if (firstFrame) ImGui::SetScrollY(0);
  ScrollWithKeys();
  DrawInfoBody(infoDialog, content.Width());
  ui::EndScrollArea();
  RedrawFooter(size);

  // The press or click that opened the dialog can still be current in the same frame, and without
  // the first-frame check it would close it at once.
  const bool dismissed = ui::ActionPressed(Action::B) || ui::ActionPressed(Action::Y) || ClickedOutside(panel, dimmed);
  if (closePressed || (dismissed && !firstFrame)) {
    infoDialog = {};
    ImGui::CloseCurrentPopup();
  }
}

void App::DrawConfirmDialog(ImVec2 size) {
  if (!confirmDialog.open) return;
  const FullWindowModal modal("##confirm", !confirmDialog.popupOpened, size);
  if (!modal) return;
  const bool firstFrame = !std::exchange(confirmDialog.popupOpened, true);

  ui::FillRect(AboveFooter(size), color::kModalDim);
  const Rect panel = DrawQuestion(confirmDialog.title, confirmDialog.body, kQuestionWidth, AboveFooter(size));
  Answer answer = AnswerButtons(confirmDialog, panel, firstFrame);
  // Overrides an accept from the same frame, so B or a click outside the panel always cancels.
  if (ui::ActionPressed(Action::B) || ClickedOutside(panel, WindowRect(size))) answer = Answer::Cancel;
  // The buttons are drawn in the first frame, but their answer is discarded: the press that asked
  // the question must not answer it too.
  if (firstFrame || answer == Answer::None) return;

  // Reset first, so that the action may ask the next question.
  const std::function<void()> action = std::exchange(confirmDialog, {}).action;
  ImGui::CloseCurrentPopup();
  if (answer == Answer::Accept && action) action();
}

}  // namespace launcher
