// A window that another thread owns and runs; any thread may ask about it.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// What a graphics API needs to draw into a window: an HWND alone, or an X11 display and window.
struct NativeWindow {
  void* display = nullptr;
  uintptr_t window = 0;

  explicit operator bool() const { return window != 0; }
};

// In pixels of the desktop; right and bottom are outside.
struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  [[nodiscard]] int32_t Width() const { return right - left; }
  [[nodiscard]] int32_t Height() const { return bottom - top; }
  [[nodiscard]] bool Contains(const ScreenRect& other) const {
    return left <= other.left && top <= other.top && right >= other.right && bottom >= other.bottom;
  }
};

// Empty while the window is minimised.
std::optional<ScreenRect> ClientArea(NativeWindow window);
// Of the monitor nearest to the window.
std::optional<ScreenRect> MonitorArea(NativeWindow window);

}  // namespace platform
