#pragma once

#include <rex/ui/immediate_drawer.h>

#include <cstdint>
#include <memory>
#include <span>

namespace rex::ui {

class ImGuiDrawer;

// Paints the window while no renderer has taken it over: black, with the dialogs drawn by the processor. UI thread.
class Presenter {
 public:
  Presenter();
  ~Presenter();

  [[nodiscard]] ImmediateDrawer& immediate_drawer();
  // Whose dialogs it draws; ImGuiDrawer::SetPresenter keeps this up to date.
  void SetUIDrawer(ImGuiDrawer* drawer) { uiDrawer_ = drawer; }

  // The picture as rows of RGBA pixels, red in the low byte; valid until the next call.
  [[nodiscard]] std::span<const uint32_t> Paint(uint32_t width, uint32_t height);

 private:
  std::unique_ptr<class SoftwareDrawer> drawer_;
  ImGuiDrawer* uiDrawer_ = nullptr;
};

}  // namespace rex::ui
