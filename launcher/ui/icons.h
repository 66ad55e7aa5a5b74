#pragma once

#include <string_view>

#include "launcher/ui/color.h"
#include "launcher/ui/geometry.h"

namespace launcher::ui {

enum class Icon {
  None = 0,
  Play = 1,
  Trophy = 2,
  Gamepad = 3,
  Sliders = 4,
  Reload = 5,
  Reset = 6,
  Heart = 7,
  Emblem = 8,
  Check = 9,
  ArrowRight = 10,
  ArrowLeft = 11,
  ArrowUp = 12,
  ArrowDown = 13,
  ChevronDown = 14,
  Padlock = 15,
  SignOut = 16,
  Disc = 17,
  Folder = 18,
  Drive = 19,
  Upload = 20,
  Alert = 21,
  Mouse = 22,
  Keyboard = 23,
  Cross = 24,
  Circle = 25,
  Square = 26,
  Triangle = 27,
  Package = 28,
  Bin = 29,
  Guitar = 30,
  Drum = 31,
  Camera = 32,
  Close = 33,
  ChevronUp = 34,
  Pencil = 35,
  Pin = 36,
  Info = 37,
  Plus = 38,
  Clock = 39,
  Flame = 40,
  ChevronRight = 41,
  ChevronLeft = 42,
  Microphone = 43,
};
inline constexpr int kIconCount = 43;

// The icon's SVG elements in a 24 x 24 frame; empty for a number that is no icon.
[[nodiscard]] std::string_view IconMarkup(Icon icon);

// The position is the top-left corner; the stroke width is in the icon's own frame.
void DrawIcon(Icon icon, ImVec2 position, float size, Color color, float stroke = 2, bool filled = false);
// An outlined icon whose markup the caller gives.
void DrawPathIcon(std::string_view markup, ImVec2 position, float size, Color color, float stroke = 2);

}  // namespace launcher::ui
