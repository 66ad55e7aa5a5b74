// Another process's window, seen and used as a player would. For tests that run the real programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row after row
};

class WindowProbe {
 public:
  // The process's visible window of that title, or any process's when none is given. X11 doesn't know whose a message
  // box is, so any with the title counts.
  [[nodiscard]] static std::optional<WindowProbe> Find(std::optional<uint32_t> processId, const std::string& title);

  // What the screen shows of the client area; empty when the window is gone or reaches off the screen.
  [[nodiscard]] WindowPicture Capture() const;
  // A letter in upper case (which types it in lower case), "Return", "Escape", "Up", "Down", "Left", "Right" or "F1"
  // to "F12".
  void PressKey(const std::string& key) const;
  // As its close button does.
  void Close() const;

 private:
  explicit WindowProbe(uintptr_t window) : window_(window) {}

  uintptr_t window_;
};

}  // namespace platform
