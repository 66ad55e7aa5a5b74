/*
 * Drives a window from outside, as a test would: Find picks it by title and process, Capture
 * copies its pixels from the screen, and PressKey and Close post messages to it. Posting doesn't
 * wait, so the window may not have reacted yet when they return.
 */
#include "platform/window_probe.h"

#include <windows.h>

#include "platform/path.h"

namespace platform {
namespace {

HWND Handle(uintptr_t window) { return reinterpret_cast<HWND>(window); }

struct Key {
  UINT virtualKey;
  bool extended;  // one of the keys that the scan code alone names on the numeric keypad
};

Key KeyNamed(const std::string& key) {
  // Virtual-key codes of digits and letters equal their ASCII codes in upper case, so pass "A",
  // not "a".
  if (key.size() == 1) return {static_cast<UINT>(key[0]), false};
  if (key == "Return") return {VK_RETURN, false};
  if (key == "Escape") return {VK_ESCAPE, false};
  if (key == "Up") return {VK_UP, true};
  if (key == "Down") return {VK_DOWN, true};
  if (key == "Left") return {VK_LEFT, true};
  if (key == "Right") return {VK_RIGHT, true};
  // "F5" gives VK_F1 + 5 - 1, which is VK_F5. A name without a number after its first character
  // makes stoi throw.
  return {static_cast<UINT>(VK_F1 + std::stoi(key.substr(1)) - 1), false};
}

}  // namespace

std::optional<WindowProbe> WindowProbe::Find(std::optional<uint32_t> processId, const std::string& title) {
  // Each search goes on behind the window found last, so hidden windows and those of other
  // processes are passed over.
  for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, nullptr, ToPath(title).c_str()));) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((!processId || owner == *processId) && IsWindowVisible(window)) {
      return WindowProbe(reinterpret_cast<uintptr_t>(window));
    }
  }
  return std::nullopt;
}

WindowPicture WindowProbe::Capture() const {
  // A client area starts at 0, 0, so right and bottom are its width and height; corner becomes its
  // place on the screen.
  RECT area{};
  POINT corner{};
  if (!GetClientRect(Handle(window_), &area) || !ClientToScreen(Handle(window_), &corner)) return {};

  BITMAPINFO format{};
  // The negative height puts the top row first. Rows of 32-bit pixels have no padding, so the
  // picture can be copied as one run.
  format.bmiHeader = {.biSize = sizeof format.bmiHeader,
                      .biWidth = area.right,
                      .biHeight = -area.bottom,
                      .biPlanes = 1,
                      .biBitCount = 32};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return {};

  WindowPicture picture;
  const HDC screen = GetDC(nullptr);
  const HDC copy = CreateCompatibleDC(screen);
  SelectObject(copy, bitmap);
  // The source is the screen, so whatever covers the window is in the picture too.
  if (BitBlt(copy, 0, 0, area.right, area.bottom, screen, corner.x, corner.y, SRCCOPY)) {
    const auto* first = static_cast<const uint32_t*>(bits);
    picture = {area.right, area.bottom, {first, first + area.right * area.bottom}};
    // The top byte carries no colour; clearing it leaves 0xRRGGBB, which can be compared directly.
    for (uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
  }
  // The bitmap is still selected into this context, and can be deleted only once the context is
  // gone.
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  return picture;
}

void WindowProbe::PressKey(const std::string& key) const {
  constexpr LPARAM kOnePress = 1, kExtended = 1 << 24, kReleased = 0xC0000000;
  constexpr int kScanCodeShift = 16;
  const Key named = KeyNamed(key);
  // Bits 0 to 15 hold the repeat count, 16 to 23 the scan code, and 24 marks an extended key. Up,
  // with scan code 0x48, gives 0x01480001; its release adds the two top bits, giving 0xC1480001.
  const LPARAM details = kOnePress |
                         static_cast<LPARAM>(MapVirtualKeyW(named.virtualKey, MAPVK_VK_TO_VSC)) << kScanCodeShift |
                         (named.extended ? kExtended : 0);
  PostMessageW(Handle(window_), WM_KEYDOWN, named.virtualKey, details);
  PostMessageW(Handle(window_), WM_KEYUP, named.virtualKey, details | kReleased);
}

void WindowProbe::Close() const { PostMessageW(Handle(window_), WM_CLOSE, 0, 0); }

}  // namespace platform
