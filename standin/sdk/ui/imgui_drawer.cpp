/*
 * Runs an ImGui context and turns its output into calls on an immediate drawer. Draw builds a
 * frame from the registered dialogs, then updates the textures, then submits the geometry; the
 * commands read their texture IDs from the update, so that order matters. Dialogs enter and leave
 * the drawer's list by themselves. Without an immediate drawer, or with an empty render target, no
 * frame is begun.
 */
#include <imgui.h>
#include <rex/ui/imgui_drawer.h>
#include <rex/ui/presenter.h>

#include <algorithm>
#include <cstddef>

namespace rex::ui {

// Submit passes ImGui's vertex and index buffers on by pointer, without converting them, so the
// layouts have to agree.
static_assert(sizeof(ImDrawVert) == sizeof(ImmediateVertex) && sizeof(ImDrawIdx) == sizeof(uint16_t));
static_assert(offsetof(ImDrawVert, uv) == offsetof(ImmediateVertex, u));

// The dialog's destructor goes back to the drawer to leave the list, so the drawer must outlive
// its dialogs.
ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) { drawer_->dialogs_.push_back(this); }

ImGuiDialog::~ImGuiDialog() { std::erase(drawer_->dialogs_, this); }

ImGuiDrawer::ImGuiDrawer() : context_(ImGui::CreateContext()) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // With no file name ImGui neither loads nor saves window settings.
  io.IniFilename = nullptr;
  // The first flag makes ImGui hand over texture requests, which UpdateTextures answers. The
  // second lets a list exceed what 16-bit indices reach, so Submit must pass on VtxOffset.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_RendererHasVtxOffset;
}

ImGuiDrawer::~ImGuiDrawer() {
  SetPresenter(nullptr);
  ImGui::DestroyContext(context_);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  if (presenter_) presenter_->SetUIDrawer(nullptr);
  presenter_ = presenter;
  if (presenter_) presenter_->SetUIDrawer(this);
}

void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* drawer) {
  // These textures were made by the previous drawer. UpdateTextures finds them gone from the map
  // and makes them again with the new one.
  textures_.clear();
  immediateDrawer_ = drawer;
}

void ImGuiDrawer::Draw(UIDrawContext& context) {
  if (!immediateDrawer_ || context.render_target_width() == 0 || context.render_target_height() == 0) return;

  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {static_cast<float>(context.render_target_width()),
                    static_cast<float>(context.render_target_height())};
  constexpr float kShortestFrame = 1e-6f;
  const auto now = std::chrono::steady_clock::now();
  // ImGui requires a time step above zero, which two frames within one clock tick would not give.
  io.DeltaTime = std::max(kShortestFrame, std::chrono::duration<float>(now - lastFrame_).count());
  lastFrame_ = now;

  ImGui::NewFrame();
  // OnDraw must not create or destroy a dialog of this drawer, as that would change the list
  // during the loop.
  for (ImGuiDialog* dialog : dialogs_) dialog->OnDraw(io);
  ImGui::Render();

  UpdateTextures(*ImGui::GetDrawData());
  Submit(context, *ImGui::GetDrawData());
}

// An immediate texture can't be changed, so one that has gained glyphs is made anew.
void ImGuiDrawer::UpdateTextures(const ImDrawData& data) {
  for (ImTextureData* texture : *data.Textures) {
    if (texture->Status == ImTextureStatus_WantDestroy || texture->Status == ImTextureStatus_Destroyed) {
      textures_.erase(texture);
      texture->SetTexID(ImTextureID_Invalid);
      texture->SetStatus(ImTextureStatus_Destroyed);
    } else if (texture->Status != ImTextureStatus_OK || !textures_.contains(texture)) {
      auto& made = textures_[texture];
      made = immediateDrawer_->CreateTexture(texture->Width, texture->Height, ImmediateTextureFilter::Linear, false,
                                             texture->Pixels);
      // The ID is the texture's own address, which Submit casts back to a pointer.
      texture->SetTexID(reinterpret_cast<uintptr_t>(made.get()));
      texture->SetStatus(ImTextureStatus_OK);
    }
  }
}

void ImGuiDrawer::Submit(UIDrawContext& context, const ImDrawData& data) {
  immediateDrawer_->Begin(context, data.DisplaySize.x, data.DisplaySize.y);
  for (const ImDrawList* list : data.CmdLists) {
    immediateDrawer_->BeginDrawBatch({.vertices = reinterpret_cast<const ImmediateVertex*>(list->VtxBuffer.Data),
                                      .vertexCount = list->VtxBuffer.Size,
                                      .indices = list->IdxBuffer.Data,
                                      .indexCount = list->IdxBuffer.Size});
    for (const ImDrawCmd& command : list->CmdBuffer) {
      immediateDrawer_->Draw({.count = static_cast<int>(command.ElemCount),
                              .indexOffset = static_cast<int>(command.IdxOffset),
                              .baseVertex = static_cast<int>(command.VtxOffset),
                              .texture = reinterpret_cast<ImmediateTexture*>(command.TexRef.GetTexID()),
                              .scissor = true,
                              .scissorLeft = command.ClipRect.x,
                              .scissorTop = command.ClipRect.y,
                              .scissorRight = command.ClipRect.z,
                              .scissorBottom = command.ClipRect.w});
    }
    immediateDrawer_->EndDrawBatch();
  }
  immediateDrawer_->End();
}

}  // namespace rex::ui
