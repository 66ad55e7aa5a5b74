#pragma once

#include <rex/ui/imgui_drawer.h>
#include <rex/ui/window.h>

#include <memory>

namespace rex::ui {

// Opens on B while the application's condition holds; then A closes the window and B goes back to the game.
class QuitPrompt {
 public:
  QuitPrompt(Window& window, ImGuiDrawer& drawer) : window_(window), drawer_(drawer) {}

  void OnButtonDown(GamepadButton button);

 private:
  Window& window_;
  ImGuiDrawer& drawer_;
  std::unique_ptr<ImGuiDialog> dialog_;
};

}  // namespace rex::ui
