#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "launcher/texts/text_id.h"

namespace launcher {

// The inputs of an Xbox 360 controller that the keyboard can press, in the order of the options file.
enum class Control {
  LeftStickUp,
  LeftStickDown,
  LeftStickLeft,
  LeftStickRight,
  LeftStickPress,
  RightStickUp,
  RightStickDown,
  RightStickLeft,
  RightStickRight,
  RightStickPress,
  A,
  B,
  X,
  Y,
  LeftShoulder,
  RightShoulder,
  LeftTrigger,
  RightTrigger,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Start,
  Back,
};

inline constexpr std::size_t kControlCount = 24;

inline constexpr auto kControls = [] {
  std::array<Control, kControlCount> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Control>(i);
  return all;
}();

// One binding for each control; key_binding.h describes a binding's text.
struct KeyBindingSet {
  std::array<std::string, kControlCount> bindings;

  std::string& operator[](Control control) { return bindings[static_cast<std::size_t>(control)]; }
  const std::string& operator[](Control control) const { return bindings[static_cast<std::size_t>(control)]; }
  friend bool operator==(const KeyBindingSet&, const KeyBindingSet&) = default;
};

// The control's option: "keybind_a".
[[nodiscard]] std::string_view ControlKey(Control control);
// The control's name on a plain controller.
[[nodiscard]] Text PadControlLabel(Control control);

// The control's default keys while the keyboard plays guitar.
[[nodiscard]] std::string_view KeybindDefault(Control control);
[[nodiscard]] KeyBindingSet DefaultGuitarKeys();
[[nodiscard]] KeyBindingSet DefaultDrumKeys();

// A preset of the keys with which a singer's keyboard stands in for a controller.
struct PadLayout {
  Text label;
  KeyBindingSet keys;
};

inline constexpr std::size_t kPadLayoutCount = 5;

// The first is the default.
[[nodiscard]] const std::array<PadLayout, kPadLayoutCount>& PadLayouts();

}  // namespace launcher
