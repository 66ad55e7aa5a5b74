#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/image_codec.h"
#include "platform/status.h"
#include "platform/system.h"

struct SDL_Window;

namespace platform {

// Draws ImGui into a window: Direct3D 11 on Windows, where the codes are HRESULTs, and SDL's renderer elsewhere.
class DrawingDevice {
 public:
  static constexpr const char* kApiName = kWindows ? "Direct3D 11" : "SDL renderer";

  // Falls back on a software device. There is no swap chain yet.
  static Result<DrawingDevice> Create(SDL_Window* window);
  DrawingDevice(DrawingDevice&&) noexcept;
  DrawingDevice& operator=(DrawingDevice&&) noexcept;
  ~DrawingDevice();

  // The adapter and its level, for the log.
  [[nodiscard]] std::string Description() const;

  // Drops the present one first, so a failure leaves none.
  Status MakeSwapChain();
  [[nodiscard]] bool HasSwapChain() const;
  Status Resize(int width, int height);
  // There is a back buffer; Clear, RenderImGui, Present and ReadBackBuffer need it.
  [[nodiscard]] bool CanDraw() const;

  void InitImGui();
  void ShutdownImGui();
  void NewImGuiFrame();

  // The colour is packed as ImGui packs it.
  void Clear(std::uint32_t color);
  void RenderImGui();
  // Waits for the vertical blank. The code may be that of a mere notice, such as a covered window.
  Status Present();
  // When a result of Present means that the device is lost, the reason.
  [[nodiscard]] std::optional<Status> LossReason(Status presented) const;
  [[nodiscard]] std::optional<RgbaImage> ReadBackBuffer();

  // ImGui's texture id, or null.
  [[nodiscard]] void* CreateTexture(const std::uint8_t* pixels, int width, int height);
  void ReleaseTexture(void* texture);

 private:
  struct State;
  explicit DrawingDevice(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace platform
