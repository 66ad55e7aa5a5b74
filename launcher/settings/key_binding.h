#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/texts/text_id.h"

// The text of a binding, as the game reads it: comma-separated alternatives, each a key's name after any number of
// modifier prefixes ("Shift+Left,Q").
namespace launcher {

using ModifierBits = std::uint8_t;
inline constexpr ModifierBits kShiftBit = 1, kCtrlBit = 2, kAltBit = 4;

struct Modifier {
  ModifierBits bit;
  std::string_view word;
  Text label;
};

// In the order in which their prefixes are written.
inline constexpr Modifier kModifiers[] = {
    {kShiftBit, "Shift", Text::KeyShift}, {kCtrlBit, "Ctrl", Text::KeyCtrl}, {kAltBit, "Alt", Text::KeyAlt}};

// Keeps empty alternatives, so that each keeps its slot.
[[nodiscard]] std::vector<std::string> SplitAtCommas(std::string_view binding);
[[nodiscard]] std::string JoinNonEmpty(std::span<const std::string> alternatives);
// The binding with one slot's alternative replaced. An empty one clears the slot, and the later ones move up.
[[nodiscard]] std::string WithAlternative(std::string_view binding, std::size_t slot, std::string_view alternative);

// Takes one leading prefix off an alternative, if it has one.
[[nodiscard]] std::optional<Modifier> TakeModifierPrefix(std::string_view& alternative);

struct KeyCombination {
  std::string_view key;  // a view into the alternative
  ModifierBits modifiers = 0;
};

[[nodiscard]] KeyCombination StripModifiers(std::string_view alternative);
// "Shift+Ctrl+"
[[nodiscard]] std::string ModifierPrefix(ModifierBits modifiers);

// A modifier that is bound as a key of its own.
struct ModifierKey {
  enum class Side { Left, Right, Either };

  Modifier modifier;
  Side side;
};

// For "LShift", "RAlt", "Ctrl" and their like.
[[nodiscard]] std::optional<ModifierKey> ModifierKeyInfo(std::string_view key);

}  // namespace launcher
