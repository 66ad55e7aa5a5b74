/*
 * Records the SDK's ImGui dialogs on the UI thread and paints them over frames in Present. Present
 * asks the UI thread for a recording; RecordFrame has the drawer draw, with this object as its
 * immediate drawer. Begin, BeginDrawBatch and Draw collect the geometry in recording_, and End
 * hands it over through pending_. Present swaps that into current_ under the mutex and paints it.
 */
#include "lumabridge/src/post/overlay.h"

#include <rex/logging.h>
#include <rex/runtime.h>
#include <rex/system/kernel_state.h>
#include <rex/ui/imgui_drawer.h>
#include <rex/ui/window.h>
#include <rex/ui/windowed_app_context.h>

#include <algorithm>
#include <utility>

namespace lumabridge {

namespace ui = rex::ui;

// Frames that were recorded with it keep its entry after the SDK has let go of it.
class Overlay::Texture final : public ui::ImmediateTexture {
 public:
  Texture(uint32_t textureWidth, uint32_t textureHeight, const uint8_t* pixels)
      : ImmediateTexture(textureWidth, textureHeight) {
    entry->width = width;
    entry->height = height;
    // Four bytes a pixel: 256 by 128 takes 131072 bytes. Without pixels the entry keeps its size
    // and stays empty.
    if (pixels) entry->pixels.assign(pixels, pixels + size_t{width} * height * sizeof(uint32_t));
  }

  const std::shared_ptr<OverlayFrame::TextureEntry> entry = std::make_shared<OverlayFrame::TextureEntry>();
};

void Overlay::Present(Diligent::IDeviceContext* context, Diligent::ITextureView* target, uint32_t width,
                      uint32_t height, ui::Window* window) {
  if (!painter_.Ready() || !window) return;
  // Tried again at each call until the runtime has a drawer.
  if (!drawer_) Attach(*window);
  if (!drawer_) return;

  // One request at most is outstanding, so a slow UI thread does not pile them up.
  if (!requestOutstanding_.exchange(true)) {
    window->app_context().CallInUIThreadDeferred([this, window] { RecordFrame(*window); });
  }
  // No dialog was open at the last recording: the old frame is dropped, so that it can't reappear.
  // The request above still goes out, which is how a newly opened dialog gets noticed.
  if (!recordingActive_) {
    current_.draws.clear();
    return;
  }
  {
    const std::scoped_lock lock(mutex_);
    // Without a new recording, current_ is painted again, so the dialogs don't flicker when the UI
    // thread is slower.
    if (std::exchange(hasPending_, false)) std::swap(current_, pending_);
  }
  if (width != 0 && height != 0 && !current_.draws.empty())
    painter_.DrawFrame(context, target, width, height, current_);
}

void Overlay::Attach(ui::Window& window) {
  const rex::system::KernelState* kernel = rex::system::kernel_state();
  drawer_ = kernel && kernel->runtime() ? kernel->runtime()->imgui_drawer() : nullptr;
  if (!drawer_) return;

  // Queued ahead of the first RecordFrame request, which Present makes after this returns.
  window.app_context().CallInUIThreadDeferred([this] {
    drawer_->SetPresenter(nullptr);
    drawer_->SetImmediateDrawer(this);
  });
  rex::LogInfo("[lumabridge] the SDK's dialogs (ImGui) are drawn over Lumabridge's frames");
}

void Overlay::RecordFrame(const ui::Window& window) {
  // Cleared first, so that Present can ask for the next recording while this one runs.
  requestOutstanding_ = false;
  const bool hasDialogs = drawer_->HasDialogs();
  if (hasDialogs) {
    const bool open = window.IsOpen();
    ui::AppUIDrawContext context(open ? window.GetActualPhysicalWidth() : 0,
                                 open ? window.GetActualPhysicalHeight() : 0);
    drawer_->Draw(context);
  }
  // Set after the drawing, so that a first recording is done before Present starts to look for it.
  recordingActive_ = hasDialogs;
}

std::unique_ptr<ui::ImmediateTexture> Overlay::CreateTexture(uint32_t width, uint32_t height,
                                                             ui::ImmediateTextureFilter, bool, const uint8_t* pixels) {
  return std::make_unique<Texture>(width, height, pixels);
}

void Overlay::Begin(ui::UIDrawContext& context, float coordinateSpaceWidth, float coordinateSpaceHeight) {
  ImmediateDrawer::Begin(context, coordinateSpaceWidth, coordinateSpaceHeight);
  recording_ = {.width = coordinate_space_width(), .height = coordinate_space_height()};
}

void Overlay::BeginDrawBatch(const ui::ImmediateDrawBatch& batch) {
  // Draws count from their own batch, so its start in the joined arrays is kept. After 100
  // vertices and 150 indices, a draw at index 6 gets first index 156 and base vertex 100.
  batchFirstVertex_ = static_cast<int32_t>(recording_.vertices.size());
  batchFirstIndex_ = static_cast<uint32_t>(recording_.indices.size());
  if (batch.vertices && batch.vertexCount > 0) {
    recording_.vertices.insert(recording_.vertices.end(), batch.vertices, batch.vertices + batch.vertexCount);
  }
  if (batch.indices && batch.indexCount > 0) {
    recording_.indices.insert(recording_.indices.end(), batch.indices, batch.indices + batch.indexCount);
    return;
  }
  // A batch without indices gets them in sequence. They have 16 bits, so they stop at vertex
  // 65535.
  for (int index = 0; index < std::min(batch.vertexCount, UINT16_MAX + 1); ++index) {
    recording_.indices.push_back(static_cast<uint16_t>(index));
  }
}

void Overlay::Draw(const ui::ImmediateDraw& draw) {
  if (draw.primitiveType != ui::ImmediatePrimitiveType::Triangles || draw.count <= 0) return;
  const auto* texture = dynamic_cast<const Texture*>(draw.texture);
  // A texture of another class has no entry to paint from, so its draw is skipped; a draw without
  // a texture is kept.
  if (draw.texture && !texture) return;

  recording_.draws.push_back({.firstIndex = batchFirstIndex_ + static_cast<uint32_t>(draw.indexOffset),
                              .indexCount = static_cast<uint32_t>(draw.count),
                              .baseVertex = batchFirstVertex_ + draw.baseVertex,
                              .texture = texture ? texture->entry : nullptr,
                              .scissor = draw.scissor,
                              .left = draw.scissorLeft,
                              .top = draw.scissorTop,
                              .right = draw.scissorRight,
                              .bottom = draw.scissorBottom});
}

void Overlay::End() {
  ImmediateDrawer::End();
  const std::scoped_lock lock(mutex_);
  // Replaces a recording that Present has not fetched yet: the newest one counts.
  pending_ = std::exchange(recording_, {});
  hasPending_ = true;
}

}  // namespace lumabridge
