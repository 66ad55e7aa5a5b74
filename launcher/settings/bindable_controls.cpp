/*
 * Answers from constant tables which option key, label and default keys belong to a control, and
 * which keys each pad layout gives it. A Control's numeric value is its row in both tables, so the
 * order of the rows must follow the enum. InfoOf serves the single lookups and the guitar and drum
 * sets, while PadLayouts turns the second table, once, into a key set for each layout.
 */
#include "launcher/settings/bindable_controls.h"

namespace launcher {
namespace {

// One row for each control. The views point at string literals, so they stay valid as long as the
// program runs.
struct ControlInfo {
  // The name of the option in the settings, not of a key on the keyboard.
  std::string_view key;
  Text label;
  // A comma separates alternative keys, a plus joins a modifier to its key, and an empty text
  // binds nothing. These keys also serve as the option's default through KeybindDefault.
  std::string_view guitarKeys;
  // Written like guitarKeys but chosen separately: A is on D for the guitar and on K for the
  // drums.
  std::string_view drumKeys;
};

// In the order of the columns of kPadLayoutKeys. A new layout needs a label here and a column in
// every row there; a forgotten one still compiles, with a zero label or empty keys.
constexpr std::array<Text, kPadLayoutCount> kPadLayoutLabels = {Text::LayoutRecommended, Text::LayoutWindowsMenus,
                                                                Text::LayoutWasdIjkl, Text::LayoutArrowsZx,
                                                                Text::LayoutEmulator};

// clang-format off
constexpr ControlInfo kControlInfo[kControlCount] = {
    // option                  label                         guitar             drums
    {"keybind_lstick_up",      Text::ControlMoveForward,     "",                ""},
    {"keybind_lstick_down",    Text::ControlMoveBack,        "",                ""},
    {"keybind_lstick_left",    Text::ControlLeft,            "",                ""},
    {"keybind_lstick_right",   Text::ControlRight,           "",                ""},
    {"keybind_lstick_press",   Text::ControlLeftStickClick,  "",                ""},
    {"keybind_rstick_up",      Text::ControlCameraUp,        "",                ""},
    {"keybind_rstick_down",    Text::ControlCameraDown,      "",                ""},
    {"keybind_rstick_left",    Text::ControlCameraLeft,      "",                ""},
    {"keybind_rstick_right",   Text::ControlCameraRight,     "Right",           ""},
    {"keybind_rstick_press",   Text::ControlRightStickClick, "",                ""},
    {"keybind_a",              Text::ControlA,               "D",               "K"},
    {"keybind_b",              Text::ControlB,               "F",               "D"},
    {"keybind_x",              Text::ControlX,               "K",               "J"},
    {"keybind_y",              Text::ControlY,               "J",               "F"},
    {"keybind_left_shoulder",  Text::ControlLeftBumper,      "L",               "Space"},
    {"keybind_right_shoulder", Text::ControlRightBumper,     "3",               ""},
    {"keybind_left_trigger",   Text::ControlLeftTrigger,     "Q,I",             "Q,I"},
    {"keybind_right_trigger",  Text::ControlRightTrigger,    "E,O",             "E,O"},
    {"keybind_dpad_up",        Text::ControlDpadUp,          "Up",              "Up"},
    {"keybind_dpad_down",      Text::ControlDpadDown,        "Down",            "Down"},
    {"keybind_dpad_left",      Text::ControlDpadLeft,        "Shift+Left",      "Shift+Left"},
    {"keybind_dpad_right",     Text::ControlDpadRight,       "Shift+Right",     "Shift+Right"},
    {"keybind_start",          Text::ControlStart,           "Return,X",        "Return,X"},
    {"keybind_back",           Text::ControlBack,            "Space,Backspace", "Backspace"},
};

// Rows are controls, columns are layouts: row 10, column 4 is A in the emulator layout,
// "Semicolon,Space". The recommended layout binds W to both the left stick and the D-pad and
// leaves the right stick without keys. In the emulator layout Up and Shift+Up belong to different
// controls, so the modifier is what tells them apart.
constexpr std::string_view kPadLayoutKeys[kControlCount][kPadLayoutCount] = {
    // recommended Windows menus WASD + IJKL  arrows + Z/X emulator
    {"W",          "W",          "W",         "I",         "W"},               // lstick_up
    {"S",          "S",          "S",         "K",         "S"},               // lstick_down
    {"A",          "A",          "A",         "J",         "A"},               // lstick_left
    {"D",          "D",          "D",         "L",         "D"},               // lstick_right
    {"2",          "F",          "2",         "H",         "F"},               // lstick_press
    {"",           "I",          "T",         "Home",      "Up"},              // rstick_up
    {"",           "K",          "G",         "End",       "Down"},            // rstick_down
    {"",           "J",          "F",         "Delete",    "Left"},            // rstick_left
    {"",           "L",          "H",         "PageDown",  "Right"},           // rstick_right
    {"",           "H",          "4",         "PageUp",    "K"},               // rstick_press
    {"Return",     "Return",     "K",         "Z",         "Semicolon,Space"}, // a
    {"Backspace",  "Escape",     "L",         "X",         "Quote,Backspace"}, // b
    {"X",          "Backspace",  "J",         "A",         "L"},               // x
    {"Z",          "Delete",     "I",         "S",         "P"},               // y
    {"Q",          "PageUp",     "Q",         "Q",         "1"},               // left_shoulder
    {"E",          "PageDown",   "E",         "W",         "3"},               // right_shoulder
    {"1",          "Home",       "1",         "1",         "Q,I"},             // left_trigger
    {"3",          "End",        "3",         "2",         "E,O"},             // right_trigger
    {"Up,W",       "Up",         "Up",        "Up",        "Shift+Up"},        // dpad_up
    {"Down,S",     "Down",       "Down",      "Down",      "Shift+Down"},      // dpad_down
    {"Left,A",     "Left",       "Left",      "Left",      "Shift+Left"},      // dpad_left
    {"Right,D",    "Right",      "Right",     "Right",     "Shift+Right"},     // dpad_right
    {"Escape",     "Space",      "Return",    "Return",    "X,Return"},        // start
    {"Tab",        "Tab",        "Backspace", "Backspace", "Z,Tab"},           // back
};
// clang-format on

const ControlInfo& InfoOf(Control control) { return kControlInfo[static_cast<std::size_t>(control)]; }

}  // namespace

// The control is used as an index without a check, here and in the lookups below, so it must be
// one of the kControlCount real ones.
std::string_view ControlKey(Control control) { return InfoOf(control).key; }

Text PadControlLabel(Control control) { return InfoOf(control).label; }

// The default of an option is the guitar's key, not that of the drums or of a pad layout.
std::string_view KeybindDefault(Control control) { return InfoOf(control).guitarKeys; }

// Goes through KeybindDefault, so this set and the defaults of the options cannot drift apart.
KeyBindingSet DefaultGuitarKeys() {
  KeyBindingSet keys;
  for (const Control control : kControls) keys[control] = KeybindDefault(control);
  return keys;
}

// Reads the table directly, because KeybindDefault gives the guitar's keys. Controls that the
// drums do not use, such as the right bumper, get an empty binding.
KeyBindingSet DefaultDrumKeys() {
  KeyBindingSet keys;
  for (const Control control : kControls) keys[control] = InfoOf(control).drumKeys;
  return keys;
}

// The array is built on the first call and shared by all later ones, so the reference stays valid
// and callers copy what they want to change.
const std::array<PadLayout, kPadLayoutCount>& PadLayouts() {
  static const auto layouts = [] {
    std::array<PadLayout, kPadLayoutCount> all;
    for (std::size_t layout = 0; layout < kPadLayoutCount; ++layout) {
      all[layout].label = kPadLayoutLabels[layout];
      // The indices change places: the table has the control first, the result the layout. For
      // layout 2 and control 4, the left stick's click under WASD + IJKL, the "2" in row 4, column
      // 2 becomes all[2].keys.bindings[4]. The bindings are thus in the order of the Control
      // values.
      for (std::size_t i = 0; i < kControlCount; ++i) all[layout].keys.bindings[i] = kPadLayoutKeys[i][layout];
    }
    return all;
  }();
  return layouts;
}

}  // namespace launcher
