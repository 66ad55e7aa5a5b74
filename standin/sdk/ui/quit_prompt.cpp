/*
 * Asks whether to quit and acts on the answer. Whether the dialog exists is the prompt's whole
 * state: B creates it if the application's condition returns true, and the next button removes it.
 * The dialog itself just draws and handles no input.
 */
#include "standin/sdk/ui/quit_prompt.h"

#include <imgui.h>
#include <rex/flags.h>
#include <rex/logging.h>
#include <rex/ui/keybinds.h>

#include <algorithm>
#include <cmath>

namespace rex::ui {
namespace {

std::function<bool()> gCondition;

class QuitDialog final : public ImGuiDialog {
 public:
  explicit QuitDialog(ImGuiDrawer& drawer) : ImGuiDialog(&drawer) {}

  void OnDraw(ImGuiIO& io) override {
    constexpr float kFontSize = 13;  // the built-in font is sharp at multiples of it
    constexpr float kHeightPerMultiple = 360;
    constexpr ImU32 kBackground = IM_COL32(32, 36, 56, 255);
    // The size grows in whole steps: a height of 1080 gives 13 * 3 = 39, and anything below 720
    // stays at 13.
    const float fontSize = kFontSize * std::max(1.0f, std::floor(io.DisplaySize.y / kHeightPerMultiple));

    ImGui::PushFont(nullptr, fontSize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kBackground);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {fontSize, fontSize});
    ImGui::SetNextWindowPos(io.DisplaySize / 2, ImGuiCond_Always, {0.5f, 0.5f});
    if (ImGui::Begin("Quit", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::TextUnformatted("Quit the game?");
      ImGui::NewLine();
      ImGui::Text("A (key %s): quit", REX_FLAG(keybind_a).c_str());
      ImGui::Text("B (key %s): keep playing", REX_FLAG(keybind_b).c_str());
    }
    // ImGui wants End after Begin even when Begin returns false.
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
};

}  // namespace

void SetQuitPromptCondition(std::function<bool()> condition) { gCondition = std::move(condition); }

void QuitPrompt::OnButtonDown(GamepadButton button) {
  if (dialog_) {
    // Either answer removes the dialog, and does so before RequestClose calls the closing
    // listeners.
    dialog_.reset();
    if (button == GamepadButton::A) window_.RequestClose();
  } else if (button == GamepadButton::B && gCondition && gCondition()) {
    dialog_ = std::make_unique<QuitDialog>(drawer_);
    LogInfo("[ui] Asking whether to quit");
  }
}

}  // namespace rex::ui
