#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "launcher/ui/color.h"
#include "platform/desktop/image_codec.h"

struct SDL_Window;

// The launcher's drawing device: Direct3D 11 on Windows, SDL's renderer elsewhere. UI thread only.
namespace launcher::d3d {

[[nodiscard]] bool CreateDevice(SDL_Window* window);
void Shutdown();

void Resize(int width, int height);
// The reason goes to the log.
void RemakeSwapChain(const char* reason);

// ImGui's platform and renderer back ends for the window and this device.
void InitImGui();
void ShutdownImGui();
void NewImGuiFrame();

// Without a swap chain, these three do nothing.
void BeginFrame(ui::Color clear);
void RenderImGui();
void Present();
// What has been drawn since BeginFrame.
[[nodiscard]] std::optional<platform::RgbaImage> ReadBackBuffer();

// Also ImGui's texture id.
using Texture = void*;

// From unpadded RGBA rows; null when the size is empty or the device refuses.
[[nodiscard]] Texture CreateTexture(const std::uint8_t* pixels, int width, int height);
void ReleaseTexture(Texture texture);

struct TextureReleaser {
  void operator()(Texture texture) const { ReleaseTexture(texture); }
};
// Must be gone before Shutdown, and must outlive the frame that draws it.
using OwnedTexture = std::unique_ptr<void, TextureReleaser>;

}  // namespace launcher::d3d
