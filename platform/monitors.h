#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

// What the machine can show a picture on, and with what.
namespace platform {

// Ordered by width, then height.
struct PixelSize {
  int width = 0;
  int height = 0;

  friend constexpr auto operator<=>(const PixelSize&, const PixelSize&) = default;
};

// The DPI of a monitor scaled to 100 %.
inline constexpr int kStandardDpi = 96;

struct Monitor {
  std::string name;  // empty when unknown
  bool primary = false;
  PixelSize size;       // of the current mode
  PixelSize work_area;  // the desktop without the taskbar
  int dpi = kStandardDpi;
  std::vector<PixelSize> modes;  // those with 32-bit colour
  int refresh_rate = 60;
};

struct GraphicsAdapter {
  std::string name;
  std::uint32_t vendor = 0;  // PCI numbers
  std::uint32_t device = 0;
};

// In the system's order, with a size once for each of its refresh rates. May be empty.
[[nodiscard]] std::vector<Monitor> EnumerateMonitors();
// The primary screen's size, which is known even when no monitor can be described.
[[nodiscard]] PixelSize PrimaryScreenSize();
// What the title bar and borders of an ordinary window add to its size.
[[nodiscard]] PixelSize WindowFrameSize(int dpi);

// Hardware adapters only, in the system's order.
[[nodiscard]] std::vector<GraphicsAdapter> EnumerateGraphicsAdapters();
[[nodiscard]] bool VulkanLoaderPresent();

}  // namespace platform
