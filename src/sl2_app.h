/*
 * Declares the application class whose overrides let the framework ask for paths, a GPU plugin,
 * tools and dialogs, and report changes of the window's size and the end of the guest's thread.
 */
#pragma once

#include <rex/rex_app.h>
#include <rex/ui/imgui_drawer.h>

#include <memory>

namespace sl2 {

// The game program: what Stagelark 2 adds to the runtime's application framework.
class Sl2App final : public rex::ReXApp {
 public:
  Sl2App(rex::ui::WindowedAppContext& context, const rex::GuestFunctionEntry* functionMap);
  ~Sl2App() override;

 private:
  bool SetupEnvironment() override;
  void OnConfigurePaths(rex::PathConfig& paths) override;
  void OnConfigureGpu(rex::RuntimeConfig& config) override;
  std::optional<int> RunToolMode() override;
  void OnCreateDialogs(rex::ui::ImGuiDrawer* drawer) override;
  void OnDestroyDialogs() override;
  void OnRuntimeReady() override;
  void OnOutputSizeChanged(uint32_t width, uint32_t height) override;
  void OnGuestThreadExit() override;

  // Null without a drawer and after OnDestroyDialogs.
  std::unique_ptr<rex::ui::ImGuiDialog> menuBars_;
};

}  // namespace sl2
