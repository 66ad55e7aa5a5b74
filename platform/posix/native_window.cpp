/*
 * Asks the X server where a window and its monitor lie on the desktop. MonitorArea builds on
 * ClientArea: it takes the centre of the client area and picks the monitor with the least distance
 * to it.
 */
#include "platform/native_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <limits>
#include <span>

namespace platform {
namespace {

// Zero for a point inside the area. For an area from 0,0 to 1920,1080 and the point 2000,1180 it
// is 80 * 80 + 100 * 100 = 16400. Squares keep the order of distances without a root, and need 64
// bits.
int64_t SquaredDistance(const ScreenRect& area, int32_t x, int32_t y) {
  const int64_t across = x - std::clamp(x, area.left, area.right);
  const int64_t down = y - std::clamp(y, area.top, area.bottom);
  return across * across + down * down;
}

}  // namespace

std::optional<ScreenRect> ClientArea(NativeWindow window) {
  auto* display = static_cast<Display*>(window.display);
  XWindowAttributes attributes;
  if (!window || !XGetWindowAttributes(display, window.window, &attributes)) return std::nullopt;
  if (attributes.map_state != IsViewable) return ScreenRect{};

  int x = 0;
  int y = 0;
  Window child;
  // The position in the attributes is relative to the parent, often the window manager's frame, so
  // the window's own origin is translated to the root.
  if (!XTranslateCoordinates(display, window.window, attributes.root, 0, 0, &x, &y, &child)) return std::nullopt;
  return ScreenRect{x, y, x + attributes.width, y + attributes.height};
}

std::optional<ScreenRect> MonitorArea(NativeWindow window) {
  const std::optional<ScreenRect> client = ClientArea(window);
  if (!client) return std::nullopt;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(static_cast<Display*>(window.display), window.window, True, &count);
  if (!monitors) return std::nullopt;

  std::optional<ScreenRect> nearest;
  int64_t leastDistance = std::numeric_limits<int64_t>::max();
  for (const XRRMonitorInfo& monitor : std::span(monitors, count)) {
    const ScreenRect area{monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height};
    const int64_t distance =
        SquaredDistance(area, client->left + client->Width() / 2, client->top + client->Height() / 2);
    // On a tie the monitor listed first stays.
    if (distance < leastDistance) {
      leastDistance = distance;
      nearest = area;
    }
  }
  XRRFreeMonitors(monitors);
  return nearest;
}

}  // namespace platform
