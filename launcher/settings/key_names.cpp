/*
 * Holds the names that bindings use for keys and turns them into what the player reads. KeyNames
 * builds the map from scancode to name out of the runs below. KeyDisplayText takes the modifiers
 * off an alternative and passes the rest to the arrow table or to KeyLabel, which tries fixed
 * labels before it asks SDL about the current keyboard layout. KeyNotice and DebugKeysOnControls
 * combine these labels with the player's bindings to give warnings.
 */
#include "launcher/settings/key_names.h"

#include <SDL3/SDL_keyboard.h>

#include <algorithm>

#include "base/text.h"
#include "launcher/controls/input_names.h"
#include "launcher/settings/key_binding.h"

namespace launcher {
namespace {

// Keys whose scancodes follow one another.
struct KeyRun {
  // Belongs to the first name; each further name takes the next scancode. A name added or left out
  // in the middle would shift those after it.
  SDL_Scancode first;
  std::string_view names;
};

// The names must follow SDL's numbering, hence the arrows' order of Right, Left, Down, Up. The
// left and right modifiers are separate runs because the left GUI key, which has no name here,
// lies between them.
constexpr KeyRun kKeyRuns[] = {
    {SDL_SCANCODE_A, "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z"},
    {SDL_SCANCODE_1, "1 2 3 4 5 6 7 8 9 0"},
    {SDL_SCANCODE_RETURN, "Return Escape Backspace Tab Space Minus Plus LBracket RBracket Backslash"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon Quote Backtick Comma Period Slash CapsLock"},
    {SDL_SCANCODE_F1, "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12"},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen ScrollLock Pause Insert Home PageUp Delete End PageDown"},
    {SDL_SCANCODE_RIGHT, "Right Left Down Up"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock NumpadSlash NumpadStar NumpadMinus NumpadPlus NumpadEnter"},
    {SDL_SCANCODE_KP_1, "Numpad1 Numpad2 Numpad3 Numpad4 Numpad5 Numpad6 Numpad7 Numpad8 Numpad9 Numpad0"},
    {SDL_SCANCODE_F13, "F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24"},
    {SDL_SCANCODE_LCTRL, "LCtrl LShift LAlt"},
    {SDL_SCANCODE_RCTRL, "RCtrl RShift RAlt"},
};

template <typename Shown>
using ByKeyName = std::pair<std::string_view, Shown>;

// Also holds the mouse buttons, which have no scancode and so don't occur in KeyNames.
constexpr ByKeyName<Text> kTranslatedKeys[] = {
    {"Space", Text::KeySpace},
    {"Return", Text::KeyEnter},
    {"Backspace", Text::KeyBackspace},
    {"Delete", Text::KeyDelete},
    {"Insert", Text::KeyInsert},
    {"Home", Text::KeyHome},
    {"End", Text::KeyEnd},
    {"PageUp", Text::KeyPageUp},
    {"PageDown", Text::KeyPageDown},
    {"CapsLock", Text::KeyCapsLock},
    {"NumLock", Text::KeyNumLock},
    {"ScrollLock", Text::KeyScrollLock},
    {"PrintScreen", Text::KeyPrintScreen},
    {"Pause", Text::KeyPause},
    {"LMB", Text::MouseLeftClick},
    {"RMB", Text::MouseRightClick},
    {"MMB", Text::MouseMiddleClick},
};
constexpr ByKeyName<const char*> kUntranslatedKeys[] = {{"Tab", "Tab"}, {"Escape", "Esc"}};
// Looked up without the "Numpad" prefix, so "NumpadSlash" is found as "Slash".
constexpr ByKeyName<const char*> kNumpadSigns[] = {{"Minus", "-"}, {"Slash", "/"}, {"Plus", "+"}, {"Star", "*"}};
constexpr ByKeyName<ui::Icon> kArrowKeys[] = {{"Up", ui::Icon::ArrowUp},
                                              {"Down", ui::Icon::ArrowDown},
                                              {"Left", ui::Icon::ArrowLeft},
                                              {"Right", ui::Icon::ArrowRight}};

constexpr std::string_view kNumpadPrefix = "Numpad";
constexpr std::string_view kDebugKeys[] = {"Backtick", "F3", "F4"};
constexpr std::string_view kAchievementsKey = "F7";

// Taking the table as a reference to an array lets its length be deduced, so the tables can grow
// without a count to maintain.
template <typename Shown, std::size_t Count>
std::optional<Shown> LookUp(const ByKeyName<Shown> (&table)[Count], std::string_view key) {
  const auto* found = std::ranges::find(table, key, &ByKeyName<Shown>::first);
  if (found == std::end(table)) return std::nullopt;
  return found->second;
}

std::string ModifierKeyLabel(const ModifierKey& key) {
  // A modifier bound without a side, such as "Ctrl", is shown without one.
  if (key.side == ModifierKey::Side::Either) return Tr(key.modifier.label);
  return Format(key.side == ModifierKey::Side::Left ? Text::KeyLeftSide : Text::KeyRightSide, key.modifier.label);
}

std::string NumpadLabel(std::string_view key) {
  if (key == "Enter") key = Tr(Text::KeyEnter);
  // Signs replace their names, while digits match nothing and stay: "NumpadPlus" ends in "+",
  // "Numpad7" in "7".
  if (const auto sign = LookUp(kNumpadSigns, key)) key = *sign;
  return std::string(Tr(Text::KeyNumpad)).append(" ").append(key);
}

// The length is checked first, so key[1] exists. The letter "F" alone is no function key and gets
// its label from the layout.
bool IsFunctionKey(std::string_view key) { return key.size() >= 2 && key[0] == 'F' && base::IsDigit(key[1]); }

std::string LabelOnCurrentLayout(std::string_view key) {
  // The map runs from scancode to name, so finding the scancode of a name takes a search through
  // its values.
  const auto found = std::ranges::find_if(KeyNames(), [&](const auto& entry) { return entry.second == key; });
  if (found == KeyNames().end()) return std::string(key);
  // Names stand for positions on a US keyboard, so the label comes from the layout in use: on a
  // French AZERTY keyboard "Q" is shown as "A". If SDL has no label, the binding's own name is
  // shown.
  const std::string_view label = SDL_GetKeyName(SDL_GetKeyFromScancode(found->first, SDL_KMOD_NONE, false));
  return std::string(label.empty() ? key : label);
}

// The order matters. Named keys, modifiers and numpad keys must be recognised first, because
// whatever remains, apart from function keys, is labelled by the layout.
std::string KeyLabel(std::string_view key) {
  if (const auto text = LookUp(kTranslatedKeys, key)) return Tr(*text);
  if (const auto label = LookUp(kUntranslatedKeys, key)) return *label;
  if (const auto modifierKey = ModifierKeyInfo(key)) return ModifierKeyLabel(*modifierKey);
  if (key.starts_with(kNumpadPrefix)) return NumpadLabel(key.substr(kNumpadPrefix.size()));
  return IsFunctionKey(key) ? std::string(key) : LabelOnCurrentLayout(key);
}

bool IsDebugKey(std::string_view key) { return std::ranges::count(kDebugKeys, key) > 0; }

// Looks through the alternatives of each binding in the set for one that has this modifier as a
// prefix. A modifier bound as a key of its own has no prefix and doesn't count.
bool AnyCombinationWith(const Modifier& modifier, const KeyBindingSet& keys) {
  return std::ranges::any_of(keys.bindings, [&](const std::string& binding) {
    return std::ranges::any_of(SplitAtCommas(binding), [&](const std::string& alternative) {
      return (StripModifiers(alternative).modifiers & modifier.bit) != 0;
    });
  });
}

}  // namespace

const std::map<SDL_Scancode, std::string>& KeyNames() {
  // Built on the first call and then kept for the rest of the run, so views of the names, such as
  // those KeyName returns, stay valid.
  static const auto names = [] {
    std::map<SDL_Scancode, std::string> all;
    for (const KeyRun& run : kKeyRuns) {
      // Counted as an int because the enumeration has no increment of its own.
      int scancode = run.first;
      for (const auto name : base::Split(run.names, ' ')) all.emplace(static_cast<SDL_Scancode>(scancode++), name);
    }
    return all;
  }();
  return names;
}

// "Ctrl+Q" gives a text with both parts joined by " + ". "Shift+Left" gives a text that ends in "
// + " and leaves the key itself to the arrow icon.
KeyDisplay KeyDisplayText(std::string_view alternative) {
  KeyDisplay display;
  while (const auto modifier = TakeModifierPrefix(alternative)) display.text.append(Tr(modifier->label)).append(" + ");
  if (const auto arrow = LookUp(kArrowKeys, alternative)) {
    display.arrow = *arrow;
  } else {
    display.text += KeyLabel(alternative);
  }
  return display;
}

std::string ControlLabel(const LauncherSettings& settings, Control control) {
  // If the active key set has no name for the control, its gamepad label is used instead.
  const InputName* input = FindInputName(InputNamesOf(settings.KeyboardPart()), control);
  return input ? input->name : Tr(PadControlLabel(control));
}

std::string DebugKeysOnControls(const LauncherSettings& settings) {
  // With mnk_mode off the bindings aren't looked at and the list is empty.
  if (!settings.mnk_mode) return {};
  std::string list;
  for (const Control control : kControls) {
    for (const std::string& alternative : SplitAtCommas(settings.KeyboardBindings()[control])) {
      // Modifiers are ignored, so "Shift+F3" counts as F3. A control with two debug keys appears
      // twice, once for each.
      const std::string_view key = StripModifiers(alternative).key;
      if (!IsDebugKey(key)) continue;
      if (!list.empty()) list += ", ";
      list += KeyLabel(key) + " (" + ControlLabel(settings, control) + ")";
    }
  }
  return list;
}

std::string KeyNotice(const LauncherSettings& settings, std::string_view alternative) {
  const std::string_view key = StripModifiers(alternative).key;
  const auto modifierKey = ModifierKeyInfo(key);
  // Sides don't matter here: binding "LShift" gives this notice if some control has "Shift+Q",
  // because both share the Shift bit.
  if (modifierKey && AnyCombinationWith(modifierKey->modifier, settings.KeyboardBindings())) {
    return Format(Text::ModifierIsAButton, KeyLabel(key), modifierKey->modifier.label);
  }
  // The first notice that applies is the only one returned. The debug keys matter only while their
  // setting is on, the achievements key regardless of it.
  if (settings.debug_hotkeys && IsDebugKey(key)) return Format(Text::DebugKeyBound, KeyLabel(key));
  if (key == kAchievementsKey) return Format(Text::AchievementsKeyBound, KeyLabel(key));
  return {};
}

}  // namespace launcher
