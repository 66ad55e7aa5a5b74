#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/ui/geometry.h"

namespace launcher {

// A side panel with a text and bullet points.
struct InfoDialog {
  bool open = false;
  bool popupOpened = false;
  std::string kicker;
  std::string title;
  std::string body;
  std::vector<std::string> points;
  // When set, the panel is wider and this is drawn first, at a position and a width; it returns its height.
  std::function<float(ImVec2 position, float width)> releaseHistory;
};

// A centred question with Cancel and an action.
struct ConfirmDialog {
  bool open = false;
  bool popupOpened = false;
  std::string title;
  std::string body;
  std::string actionLabel;
  std::function<void()> action;
};

inline constexpr float kDialogPadding = 28;

// A panel so many units wide in the middle of the area. Returns it; its lowest row is left for the buttons.
ui::Rect DrawQuestion(std::string_view title, std::string_view body, float panelWidth, const ui::Rect& dimmed);

// While one lives and is true, drawing goes to a modal popup without decoration that covers the whole window.
class FullWindowModal {
 public:
  // `open` is true in the frame in which the dialog appears.
  FullWindowModal(const char* id, bool open, ImVec2 size);
  ~FullWindowModal();
  FullWindowModal(const FullWindowModal&) = delete;
  FullWindowModal& operator=(const FullWindowModal&) = delete;

  explicit operator bool() const { return visible_; }

 private:
  bool visible_;
};

}  // namespace launcher
