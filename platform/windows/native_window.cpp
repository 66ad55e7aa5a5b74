/*
 * Gives the screen rectangles of a window's client area and of its monitor, as left, top, right
 * and bottom, or nothing if the system can't tell.
 */
#include "platform/native_window.h"

#include "platform/windows/win32.h"

namespace platform {

std::optional<ScreenRect> ClientArea(NativeWindow window) {
  const auto handle = reinterpret_cast<HWND>(window.window);
  RECT client;
  POINT origin{};
  if (!GetClientRect(handle, &client) || !ClientToScreen(handle, &origin)) return std::nullopt;
  // A client rectangle starts at 0, 0, so its right and bottom are its size: 800 by 600 with its
  // origin at 100, 50 gives 100, 50, 900, 650.
  return ScreenRect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

std::optional<ScreenRect> MonitorArea(NativeWindow window) {
  // A window outside every monitor gets the nearest one.
  const HMONITOR monitor = MonitorFromWindow(reinterpret_cast<HWND>(window.window), MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{.cbSize = sizeof(info)};
  if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return ScreenRect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
}

}  // namespace platform
