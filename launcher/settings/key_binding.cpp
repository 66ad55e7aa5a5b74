/*
 * Takes the text of a key binding apart and puts it together again. SplitAtCommas and JoinNonEmpty
 * go between a binding and its alternatives, and WithAlternative uses both to replace one of them.
 * Within an alternative, StripModifiers calls TakeModifierPrefix until no known prefix is left,
 * and ModifierPrefix turns the collected bits back into text.
 */
#include "launcher/settings/key_binding.h"

#include <algorithm>

#include "base/text.h"

namespace launcher {
namespace {

std::optional<Modifier> ModifierNamed(std::string_view word) {
  // The comparison is exact, so "shift" in lower case is not found.
  const auto* found = std::ranges::find(kModifiers, word, &Modifier::word);
  if (found == std::end(kModifiers)) return std::nullopt;
  return *found;
}

// Where no side is named, the game also takes "Control" for "Ctrl".
std::optional<Modifier> EitherSideModifier(std::string_view word) {
  return ModifierNamed(word == "Control" ? "Ctrl" : word);
}

}  // namespace

std::vector<std::string> SplitAtCommas(std::string_view binding) {
  std::vector<std::string> alternatives;
  for (const std::string_view piece : base::Split(binding, ',')) alternatives.emplace_back(base::Trim(piece, " "));
  return alternatives;
}

std::string JoinNonEmpty(std::span<const std::string> alternatives) {
  std::string binding;
  for (const std::string& alternative : alternatives) {
    // A comma is written only between two alternatives that have text: "Q", "" and "E" become
    // "Q,E".
    if (!binding.empty() && !alternative.empty()) binding += ',';
    binding += alternative;
  }
  return binding;
}

std::string WithAlternative(std::string_view binding, std::size_t slot, std::string_view alternative) {
  std::vector<std::string> alternatives = SplitAtCommas(binding);
  // A slot past the end is reached by padding with empty alternatives, which the join drops again.
  // Putting "E" in slot 2 of "Q" gives "Q,E".
  alternatives.resize(std::max(alternatives.size(), slot + 1));
  alternatives[slot] = alternative;
  return JoinNonEmpty(alternatives);
}

std::optional<Modifier> TakeModifierPrefix(std::string_view& alternative) {
  const std::size_t plus = alternative.find('+');
  if (plus == std::string_view::npos) return std::nullopt;
  const auto modifier = EitherSideModifier(alternative.substr(0, plus));
  // An unknown word before the plus leaves the text untouched, which also ends the loop in
  // StripModifiers.
  if (modifier) alternative.remove_prefix(plus + 1);
  return modifier;
}

KeyCombination StripModifiers(std::string_view alternative) {
  // "Ctrl+Shift+Left" ends as the key "Left" with the bits 2 | 1 = 3.
  KeyCombination combination{alternative};
  while (const auto modifier = TakeModifierPrefix(combination.key)) combination.modifiers |= modifier->bit;
  return combination;
}

std::string ModifierPrefix(ModifierBits modifiers) {
  std::string prefix;
  for (const Modifier& modifier : kModifiers) {
    if ((modifiers & modifier.bit) != 0) prefix.append(modifier.word).append("+");
  }
  return prefix;
}

std::optional<ModifierKey> ModifierKeyInfo(std::string_view key) {
  using enum ModifierKey::Side;
  if (const auto modifier = EitherSideModifier(key)) return ModifierKey{*modifier, Either};
  // "LShift" is looked up as "Shift". "Left" also passes this test, but "eft" names no modifier
  // and is turned away below.
  if (!key.starts_with('L') && !key.starts_with('R')) return std::nullopt;
  const auto modifier = ModifierNamed(key.substr(1));
  if (!modifier) return std::nullopt;
  return ModifierKey{*modifier, key.starts_with('L') ? Left : Right};
}

}  // namespace launcher
