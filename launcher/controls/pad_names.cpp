/*
 * Turns a button or trigger into the label or icon printed on a given type of pad. PadButtonName
 * first looks for a name specific to the exact type, then takes the button's entry from the table
 * and lets MarkingOn choose the column for the pad's family. Both tables are constant, so a lookup
 * changes nothing.
 */
#include "launcher/controls/pad_names.h"

#include <algorithm>

namespace launcher {
namespace {

// Either a text or an icon: entries with an icon leave the label empty, and the color matters only
// to them.
struct Marking {
  const char* label;
  Icon icon = Icon::None;
  Color iconColor = color::kBright;
};

// The Xbox marking must be declared first, since the other two start as copies of it. The left
// stick's entry gives only "LS" and "L3", so a Nintendo pad shows "LS".
struct ButtonMarkings {
  RemapSource source;
  Marking xbox;
  Marking playStation = xbox;
  Marking nintendo = xbox;
};

// Keyed by position, not by letter: the south button is A on an Xbox pad and B on a Nintendo one.
constexpr ButtonMarkings kMarkings[] = {
    {SDL_GAMEPAD_BUTTON_SOUTH, {"A"}, {"", Icon::Cross, 0xFFE8B27C}, {"B"}},
    {SDL_GAMEPAD_BUTTON_EAST, {"B"}, {"", Icon::Circle, 0xFF6B7BF0}, {"A"}},
    {SDL_GAMEPAD_BUTTON_WEST, {"X"}, {"", Icon::Square, 0xFFD7A4E6}, {"Y"}},
    {SDL_GAMEPAD_BUTTON_NORTH, {"Y"}, {"", Icon::Triangle, 0xFF89C45B}, {"X"}},
    {SDL_GAMEPAD_BUTTON_BACK, {"Back"}, {"Share"}, {"−"}},
    {SDL_GAMEPAD_BUTTON_GUIDE, {"Xbox"}, {"PS"}, {"Home"}},
    {SDL_GAMEPAD_BUTTON_START, {"Start"}, {"Options"}, {"+"}},
    {SDL_GAMEPAD_BUTTON_LEFT_STICK, {"LS"}, {"L3"}},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, {"RS"}, {"R3"}},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, {"LB"}, {"L1"}, {"L"}},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, {"RB"}, {"R1"}, {"R"}},
    {SDL_GAMEPAD_BUTTON_DPAD_UP, {"", Icon::ArrowUp}},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, {"", Icon::ArrowDown}},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, {"", Icon::ArrowLeft}},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, {"", Icon::ArrowRight}},
    {SDL_GAMEPAD_BUTTON_MISC1, {"Share"}, {"Mic"}, {"Capture"}},
    {SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1, {"P1"}},
    {SDL_GAMEPAD_BUTTON_LEFT_PADDLE1, {"P3"}},
    {SDL_GAMEPAD_BUTTON_RIGHT_PADDLE2, {"P2"}},
    {SDL_GAMEPAD_BUTTON_LEFT_PADDLE2, {"P4"}},
    {SDL_GAMEPAD_BUTTON_TOUCHPAD, {"Touchpad"}},
    {SDL_GAMEPAD_BUTTON_MISC2, {"M2"}},
    {SDL_GAMEPAD_BUTTON_MISC3, {"M3"}},
    {SDL_GAMEPAD_BUTTON_MISC4, {"M4"}},
    {SDL_GAMEPAD_BUTTON_MISC5, {"M5"}},
    {SDL_GAMEPAD_BUTTON_MISC6, {"M6"}},
    {kLeftTriggerSource, {"LT"}, {"L2"}, {"ZL"}},
    {kRightTriggerSource, {"RT"}, {"R2"}, {"ZR"}},
};

// Where one generation differs from its family.
struct Renaming {
  // Matched exactly, unlike the ranges in MarkingOn, so an entry for one type does not affect the
  // rest of its family.
  SDL_GamepadType type;
  RemapSource source;
  const char* label;
};

constexpr Renaming kRenamings[] = {
    {SDL_GAMEPAD_TYPE_XBOXONE, SDL_GAMEPAD_BUTTON_BACK, "View"},
    {SDL_GAMEPAD_TYPE_XBOXONE, SDL_GAMEPAD_BUTTON_START, "Menu"},
    {SDL_GAMEPAD_TYPE_PS3, SDL_GAMEPAD_BUTTON_BACK, "Select"},
    {SDL_GAMEPAD_TYPE_PS3, SDL_GAMEPAD_BUTTON_START, "Start"},
    {SDL_GAMEPAD_TYPE_PS5, SDL_GAMEPAD_BUTTON_BACK, "Create"},
};

// Relies on SDL numbering the types of a family in a row. Types outside both ranges, unknown ones
// included, get the Xbox markings. The result refers into the given entry, which has to outlive
// it.
const Marking& MarkingOn(const ButtonMarkings& button, SDL_GamepadType type) {
  if (type >= SDL_GAMEPAD_TYPE_PS3 && type <= SDL_GAMEPAD_TYPE_PS5) return button.playStation;
  const bool nintendo =
      type >= SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO && type <= SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR;
  return nintendo ? button.nintendo : button.xbox;
}

}  // namespace

ChipContent PadButtonName(RemapSource source, SDL_GamepadType type) {
  // This has to come before the table, which knows only families: Back is "Create" on a PS5 pad
  // and "Select" on a PS3 one, while a PS4 pad falls through to "Share".
  for (const Renaming& renaming : kRenamings) {
    if (renaming.type == type && renaming.source == source) return {renaming.label};
  }
  const auto* button = std::ranges::find(kMarkings, source, &ButtonMarkings::source);
  // A source that is not in the table gets a dash, and the end of the table is never read.
  if (button == std::end(kMarkings)) return {"—"};
  const Marking& marking = MarkingOn(*button, type);
  return {marking.label, marking.icon, marking.iconColor};
}

}  // namespace launcher
