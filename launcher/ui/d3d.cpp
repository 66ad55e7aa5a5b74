/*
 * Owns the one drawing device and passes the launcher's calls on to it. CreateDevice must succeed
 * before the ImGui calls; a frame then runs from BeginFrame through RenderImGui to Present, each
 * of which asks CanDraw first. Present also times itself and can have the swap chain made again,
 * and failures go to the log instead of to the caller, except when the device is created.
 */
#include "launcher/ui/d3d.h"

#include <fmt/format.h>

#include "launcher/shell/log.h"
#include "launcher/ui/present_watch.h"
#include "platform/desktop/drawing_device.h"

namespace launcher::d3d {
namespace {

using platform::DrawingDevice;
using platform::Status;

constexpr const char* kApi = DrawingDevice::kApiName;

std::optional<DrawingDevice> device;
PresentWatch presentWatch;
Status lastPresentResult;

unsigned CodeOf(Status status) { return static_cast<unsigned>(status.Code()); }

bool CanDraw() { return device && device->CanDraw(); }

// Reads the device unchecked, so callers make sure that there is one.
bool MakeSwapChain() {
  const Status made = device->MakeSwapChain();
  if (!made) LogLine("%s: no swap chain (0x%08X)", kApi, CodeOf(made));
  return static_cast<bool>(made);
}

void LogChangedResult(Status result) {
  // Logs a result only when it differs from the last one; a lost device would otherwise add a line
  // with every frame.
  if (result.Code() == lastPresentResult.Code()) return;
  lastPresentResult = result;
  if (const auto reason = device->LossReason(result)) {
    LogLine("%s: Present 0x%08X, the device is lost (reason 0x%08X)", kApi, CodeOf(result), CodeOf(*reason));
  } else {
    LogLine("%s: Present 0x%08X", kApi, CodeOf(result));
  }
}

}  // namespace

bool CreateDevice(SDL_Window* window) {
  auto created = DrawingDevice::Create(window);
  if (!created) {
    LogLine("%s: no device (0x%08X)", kApi, CodeOf(created.GetStatus()));
    return false;
  }
  device = *std::move(created);
  LogLine("%s: %s", kApi, device->Description().c_str());
  // A device without a swap chain is given up at once, so the emptied optional makes the function
  // return false.
  if (!MakeSwapChain()) Shutdown();
  return device.has_value();
}

void Shutdown() { device.reset(); }

void Resize(int width, int height) {
  // An empty size is ignored, and the swap chain keeps the size it had.
  if (width < 1 || height < 1 || !device || !device->HasSwapChain()) return;
  if (const Status resized = device->Resize(width, height); !resized) {
    LogLine("%s: resizing to %dx%d failed (0x%08X)", kApi, width, height, CodeOf(resized));
  }
}

void RemakeSwapChain(const char* reason) {
  if (!device) return;
  const bool made = MakeSwapChain();
  LogLine("%s: the swap chain %s (%s)", kApi, made ? "made again" : "could not be made again", reason);
}

// This and the next two use the device without a check: they belong between a successful
// CreateDevice and Shutdown.
void InitImGui() { device->InitImGui(); }

void ShutdownImGui() { device->ShutdownImGui(); }

void NewImGuiFrame() { device->NewImGuiFrame(); }

void BeginFrame(ui::Color clear) {
  if (CanDraw()) device->Clear(clear);
}

void RenderImGui() {
  if (CanDraw()) device->RenderImGui();
}

void Present() {
  if (!CanDraw()) return;
  const auto start = PresentWatch::Clock::now();
  const Status result = device->Present();
  const auto now = PresentWatch::Clock::now();

  const PresentWatch::Milliseconds took = now - start;
  // The clock spans the device's Present alone, so the time spent on a remake or on logging does
  // not count. The result logged below is still that of the Present before any remake.
  if (presentWatch.NeedsRemake(took, now))
    RemakeSwapChain(fmt::format("a Present took {:.0f} ms", took.count()).c_str());
  presentWatch.LogIfSlow(took, now);
  LogChangedResult(result);
}

std::optional<platform::RgbaImage> ReadBackBuffer() { return CanDraw() ? device->ReadBackBuffer() : std::nullopt; }

Texture CreateTexture(const std::uint8_t* pixels, int width, int height) {
  return width > 0 && height > 0 && device ? device->CreateTexture(pixels, width, height) : nullptr;
}

// Does nothing once the device is gone, so textures have to be released before Shutdown.
void ReleaseTexture(Texture texture) {
  if (texture && device) device->ReleaseTexture(texture);
}

}  // namespace launcher::d3d
