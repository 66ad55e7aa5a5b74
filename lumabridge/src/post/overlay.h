#pragma once

#include <rex/ui/immediate_drawer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lumabridge/src/post/overlay_painter.h"

namespace rex::ui {
class ImGuiDrawer;
class Window;
}  // namespace rex::ui

namespace lumabridge {

// Shows the SDK's dialogs while the renderer has the window. The UI thread records their frames through the
// ImmediateDrawer operations, and every present replays the newest one. It must outlive the SDK's ImGui drawer.
class Overlay final : public rex::ui::ImmediateDrawer {
 public:
  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device, Diligent::TEXTURE_FORMAT windowFormat) {
    return painter_.Initialize(device, windowFormat);
  }

  // Draws the newest frame over the window's image and asks for the next. For the thread that has the context.
  void Present(Diligent::IDeviceContext* context, Diligent::ITextureView* target, uint32_t width, uint32_t height,
               rex::ui::Window* window);

  // Textures are always filtered and clamped.
  [[nodiscard]] std::unique_ptr<rex::ui::ImmediateTexture> CreateTexture(uint32_t width, uint32_t height,
                                                                         rex::ui::ImmediateTextureFilter filter,
                                                                         bool repeated, const uint8_t* pixels) override;
  void Begin(rex::ui::UIDrawContext& context, float coordinateSpaceWidth, float coordinateSpaceHeight) override;
  void BeginDrawBatch(const rex::ui::ImmediateDrawBatch& batch) override;
  void Draw(const rex::ui::ImmediateDraw& draw) override;
  void EndDrawBatch() override {}
  void End() override;

 private:
  class Texture;

  void Attach(rex::ui::Window& window);
  void RecordFrame(const rex::ui::Window& window);

  // The presenting thread's.
  OverlayPainter painter_;
  rex::ui::ImGuiDrawer* drawer_ = nullptr;  // Set once, before the UI thread is asked for anything.
  OverlayFrame current_;

  // The UI thread's.
  OverlayFrame recording_;
  uint32_t batchFirstIndex_ = 0;
  int32_t batchFirstVertex_ = 0;

  std::mutex mutex_;  // Guards the next two.
  OverlayFrame pending_;
  bool hasPending_ = false;
  std::atomic<bool> requestOutstanding_ = false;
  std::atomic<bool> recordingActive_ = false;  // There were dialogs at the last request.
};

}  // namespace lumabridge
