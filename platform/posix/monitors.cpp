/*
 * Describes monitors through SDL and graphics cards through the kernel's sysfs. Each SDL query
 * runs inside a VideoSession, which starts video if need be and gives its start back at the end.
 * Missing details fall back to defaults instead of failing, so a caller gets a usable description
 * or an empty list.
 */
#include "platform/monitors.h"

#include <SDL3/SDL.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <span>

#include "platform/dynamic_library.h"

namespace platform {
namespace {

// For arrays that SDL allocates and the caller must release with SDL_free.
template <typename Element>
using SdlArray = std::unique_ptr<Element[], decltype(&SDL_free)>;

// The displays are wanted before the program starts SDL's video for its window. SDL counts these starts.
class VideoSession {
 public:
  VideoSession() = default;
  VideoSession(const VideoSession&) = delete;
  VideoSession& operator=(const VideoSession&) = delete;
  ~VideoSession() {
    // A start that failed wasn't counted, so stopping here would take away somebody else's.
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

 private:
  bool started_ = SDL_InitSubSystem(SDL_INIT_VIDEO);
};

std::vector<PixelSize> ModesOf(SDL_DisplayID display) {
  int count = 0;
  const SdlArray<SDL_DisplayMode*> modes(SDL_GetFullscreenDisplayModes(display, &count), SDL_free);
  std::vector<PixelSize> sizes;
  // If SDL returns null, count is 0 and the loop doesn't run.
  for (const SDL_DisplayMode* mode : std::span(modes.get(), count)) {
    if (SDL_BYTESPERPIXEL(mode->format) == 4) sizes.push_back({mode->w, mode->h});
  }
  return sizes;
}

Monitor Describe(SDL_DisplayID display) {
  Monitor monitor;
  if (const char* name = SDL_GetDisplayName(display)) monitor.name = name;
  monitor.primary = display == SDL_GetPrimaryDisplay();
  monitor.modes = ModesOf(display);
  if (const SDL_DisplayMode* current = SDL_GetDesktopDisplayMode(display)) {
    monitor.size = {current->w, current->h};
    // SDL gives 0 for an unknown rate, which leaves the default of 60. Rounding turns 59.94 into
    // 60, where a plain cast would give 59.
    if (current->refresh_rate >= 2) monitor.refresh_rate = static_cast<int>(std::lround(current->refresh_rate));
  }
  SDL_Rect usable{};
  monitor.work_area = SDL_GetDisplayUsableBounds(display, &usable) ? PixelSize{usable.w, usable.h} : monitor.size;
  if (const float scale = SDL_GetDisplayContentScale(display); scale > 0) {
    // A scale of 1.5 gives 1.5 * 96 = 144.
    monitor.dpi = static_cast<int>(std::lround(scale * kStandardDpi));
  }
  return monitor;
}

std::uint32_t ReadHexNumber(const std::filesystem::path& path) {
  std::uint32_t number = 0;
  // With std::hex the stream accepts the 0x prefix, so "0x1f" gives 31. A file that can't be read
  // leaves 0.
  std::ifstream(path) >> std::hex >> number;
  return number;
}

}  // namespace

std::vector<Monitor> EnumerateMonitors() {
  const VideoSession video;
  int count = 0;
  const SdlArray<SDL_DisplayID> displays(SDL_GetDisplays(&count), SDL_free);
  std::vector<Monitor> monitors;
  for (const SDL_DisplayID display : std::span(displays.get(), count)) monitors.push_back(Describe(display));
  return monitors;
}

PixelSize PrimaryScreenSize() {
  constexpr PixelSize kWithoutDisplay{1280, 720};
  const VideoSession video;
  const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(SDL_GetPrimaryDisplay());
  // The mode belongs to SDL, so its size is copied into the result before the session ends.
  return mode != nullptr ? PixelSize{mode->w, mode->h} : kWithoutDisplay;
}

PixelSize WindowFrameSize(int dpi) {
  // A window manager tells the size of a frame only once the window exists.
  constexpr PixelSize kTypicalFrame{2, 38};
  // Multiplies before dividing to keep the fraction: at 144 DPI the frame is 2 * 144 / 96 = 3 wide
  // and 38 * 144 / 96 = 57 high.
  return {kTypicalFrame.width * dpi / kStandardDpi, kTypicalFrame.height * dpi / kStandardDpi};
}

std::vector<GraphicsAdapter> EnumerateGraphicsAdapters() {
  // The kernel has a render node for each card. It knows no product names, so a card goes by its driver's.
  constexpr int kFirstRenderNode = 128, kLastRenderNode = 191;
  std::vector<GraphicsAdapter> adapters;
  for (int node = kFirstRenderNode; node <= kLastRenderNode; ++node) {
    const std::filesystem::path card = "/sys/class/drm/renderD" + std::to_string(node) + "/device";
    std::error_code error;
    const std::filesystem::path driver = std::filesystem::read_symlink(card / "driver", error);
    // Node numbers may have gaps, so a missing link skips this node and doesn't end the search.
    if (error) continue;
    adapters.push_back({driver.filename().string(), ReadHexNumber(card / "vendor"), ReadHexNumber(card / "device")});
  }
  return adapters;
}

// Really loads the library and lets it go at once, so a file that is there but can't be loaded
// counts as absent.
bool VulkanLoaderPresent() { return static_cast<bool>(DynamicLibrary::Open("libvulkan.so.1")); }

}  // namespace platform
