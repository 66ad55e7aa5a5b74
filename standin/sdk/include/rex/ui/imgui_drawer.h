// The dialogs over the game. Everything here is for the UI thread.
#pragma once

#include <rex/ui/immediate_drawer.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

struct ImDrawData;
struct ImGuiContext;
struct ImGuiIO;
struct ImTextureData;

namespace rex::ui {

class ImGuiDrawer;
class Presenter;

// Is drawn in every frame of its drawer for as long as it lives. It must not be destroyed inside OnDraw.
class ImGuiDialog {
 public:
  virtual ~ImGuiDialog();
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;

  // The drawer's ImGui context is current.
  virtual void OnDraw(ImGuiIO& io) = 0;

 protected:
  explicit ImGuiDialog(ImGuiDrawer* drawer);

 private:
  ImGuiDrawer* drawer_;
};

// Owns an ImGui context and turns its frames into the calls of an immediate drawer. Outlives its dialogs.
class ImGuiDrawer {
 public:
  ImGuiDrawer();
  ~ImGuiDrawer();
  ImGuiDrawer(const ImGuiDrawer&) = delete;
  ImGuiDrawer& operator=(const ImGuiDrawer&) = delete;

  // The presenter that draws the frames; with none, the application calls Draw itself.
  void SetPresenter(Presenter* presenter);
  // Releases the former drawer's textures; the new one is asked for them at the next frame.
  void SetImmediateDrawer(ImmediateDrawer* drawer);

  [[nodiscard]] bool HasDialogs() const { return !dialogs_.empty(); }
  // One frame, from Begin to End of the immediate drawer. Nothing without one, or for an empty target.
  void Draw(UIDrawContext& context);

 private:
  friend class ImGuiDialog;
  void UpdateTextures(const ImDrawData& data);
  void Submit(UIDrawContext& context, const ImDrawData& data);

  ImGuiContext* context_;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediateDrawer_ = nullptr;
  std::vector<ImGuiDialog*> dialogs_;
  std::map<const ImTextureData*, std::unique_ptr<ImmediateTexture>> textures_;
  std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();
};

}  // namespace rex::ui
