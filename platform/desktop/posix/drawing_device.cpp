/*
 * Draws ImGui through an SDL renderer that lives in State, together with whether presents are
 * paced. A device starts unpaced, and CanDraw stays false until MakeSwapChain has turned on
 * vertical sync. A frame then runs from NewImGuiFrame over Clear and RenderImGui to Present, with
 * ReadBackBuffer before Present if the picture is wanted.
 */
#include "platform/desktop/drawing_device.h"

#include <SDL3/SDL_render.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

namespace platform {
namespace {

constexpr int kBytesPerPixel = 4;

// Each failure of SDL gets the same code, so a caller learns that a call failed but not why.
Status Checked(bool succeeded) { return succeeded ? Status() : Status::IoError(); }

}  // namespace

// SDL keeps the window's buffers and their size itself; what is left of a swap chain is the pacing of presents.
struct DrawingDevice::State {
  SDL_Window* window;
  SDL_Renderer* renderer;
  bool paced = false;

  // Takes the renderer's textures with it, so ReleaseTexture must not be called for them
  // afterwards. The window stays with the caller.
  ~State() { SDL_DestroyRenderer(renderer); }
};

DrawingDevice::DrawingDevice(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here because unique_ptr can delete a State only where its definition is known.
DrawingDevice::DrawingDevice(DrawingDevice&&) noexcept = default;
DrawingDevice& DrawingDevice::operator=(DrawingDevice&&) noexcept = default;
DrawingDevice::~DrawingDevice() = default;

Result<DrawingDevice> DrawingDevice::Create(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, nullptr);
  if (!renderer) return Status::IoError();
  return DrawingDevice(std::make_unique<State>(window, renderer));
}

std::string DrawingDevice::Description() const { return SDL_GetRendererName(state_->renderer); }

Status DrawingDevice::MakeSwapChain() {
  // 1 makes each present wait for one vertical blank. On failure the device also stops being
  // drawable.
  state_->paced = SDL_SetRenderVSync(state_->renderer, 1);
  return Checked(state_->paced);
}

bool DrawingDevice::HasSwapChain() const { return state_->paced; }

// A null viewport means the whole target, whatever its new size is.
Status DrawingDevice::Resize(int, int) { return Checked(SDL_SetRenderViewport(state_->renderer, nullptr)); }

bool DrawingDevice::CanDraw() const { return state_->paced; }

void DrawingDevice::InitImGui() {
  ImGui_ImplSDL3_InitForSDLRenderer(state_->window, state_->renderer);
  ImGui_ImplSDLRenderer3_Init(state_->renderer);
}

void DrawingDevice::ShutdownImGui() {
  // In the reverse order of InitImGui.
  ImGui_ImplSDLRenderer3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
}

void DrawingDevice::NewImGuiFrame() {
  ImGui_ImplSDLRenderer3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
}

void DrawingDevice::Clear(std::uint32_t color) {
  // In ImGui's default packing red is the lowest byte, so 0xFF0000FF gives 1, 0, 0, 1: opaque red.
  const ImVec4 channels = ImGui::ColorConvertU32ToFloat4(color);
  SDL_SetRenderDrawColorFloat(state_->renderer, channels.x, channels.y, channels.z, channels.w);
  SDL_RenderClear(state_->renderer);
}

void DrawingDevice::RenderImGui() { ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), state_->renderer); }

Status DrawingDevice::Present() { return Checked(SDL_RenderPresent(state_->renderer)); }

// No failure counts as a lost device here.
std::optional<Status> DrawingDevice::LossReason(Status) const { return std::nullopt; }

std::optional<RgbaImage> DrawingDevice::ReadBackBuffer() {
  // After a present the buffer's content is undefined, so this belongs before it.
  const std::unique_ptr<SDL_Surface, decltype(&SDL_DestroySurface)> surface(
      SDL_RenderReadPixels(state_->renderer, nullptr), SDL_DestroySurface);
  if (!surface) return std::nullopt;
  RgbaImage image{std::vector<std::uint8_t>(static_cast<std::size_t>(surface->w * surface->h * kBytesPerPixel)),
                  surface->w, surface->h};
  // The surface may have another format and padding after its rows. The result has neither: a row
  // of 800 pixels takes 3200 bytes.
  if (!SDL_ConvertPixels(image.width, image.height, surface->format, surface->pixels, surface->pitch,
                         SDL_PIXELFORMAT_RGBA32, image.pixels.data(), image.width * kBytesPerPixel)) {
    return std::nullopt;
  }
  return image;
}

void* DrawingDevice::CreateTexture(const std::uint8_t* pixels, int width, int height) {
  SDL_Texture* texture =
      SDL_CreateTexture(state_->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture) {
    SDL_UpdateTexture(texture, nullptr, pixels, width * kBytesPerPixel);
    // Lets the alpha of the pixels show what lies beneath.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }
  return texture;
}

void DrawingDevice::ReleaseTexture(void* texture) { SDL_DestroyTexture(static_cast<SDL_Texture*>(texture)); }

}  // namespace platform
