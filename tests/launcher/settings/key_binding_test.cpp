/*
 * Checks how key bindings and device lists, both stored as comma-separated text, are read, edited
 * and shown to the player. The first tests pass strings straight to the functions; the later ones
 * load settings from an options file and change bindings in them. Guitar is the part a device has
 * without an entry, which shapes both reading and writing of the lists.
 */
#include "launcher/settings/key_binding.h"

#include <gtest/gtest.h>

#include "launcher/settings/key_names.h"
#include "tests/launcher/settings/installation.h"

namespace launcher {
namespace {

TEST(DeviceList, TheLastWellFormedEntryOfAKeyGivesItsPart) {
  using enum InstrumentPart;
  // Names match in any case but as a whole, so keyboard2 is another device. An entry without = is
  // skipped and the earlier 8 stands, whereas keyboard= is an entry with an empty value and gives
  // Guitar. So does the value 6.
  const std::pair<const char*, InstrumentPart> cases[] = {{" KEYBOARD = 08:1 ", Drums},
                                                          {"keyboard=8,,keyboard=1", Vocals},
                                                          {"keyboard=8,keyboard", Drums},
                                                          {"keyboard=6", Guitar},
                                                          {"keyboard=8,keyboard=", Guitar},
                                                          {"keyboard2=8", Guitar},
                                                          {"", Guitar}};
  for (const auto& [list, part] : cases) EXPECT_EQ(DeviceListValue(list, "keyboard"), part) << list;
}

TEST(DeviceList, AChangedEntryMovesToTheEndOfACleanedList) {
  const char* list = " Pad1 = 8:1 , Keyboard=1,stray,,xyz=1";
  // Empty entries and stray, which has no =, are dropped. The other devices keep their text and
  // order, including the spaces inside Pad1 = 8:1.
  EXPECT_EQ(SetDeviceListValue(list, "keyboard", InstrumentPart::Drums), "Pad1 = 8:1,xyz=1,keyboard=8");
  // Guitar is written by leaving the entry out.
  EXPECT_EQ(SetDeviceListValue(list, "keyboard", InstrumentPart::Guitar), "Pad1 = 8:1,xyz=1");
  EXPECT_EQ(SetDeviceListValue("", "pad", InstrumentPart::Vocals), "pad=1");
}

TEST(KeyBinding, ASlotIsReplacedAndTheGapsClose) {
  // Slot 1 of an empty binding becomes the first alternative, not ",X".
  EXPECT_EQ(WithAlternative("", 1, "X"), "X");
  EXPECT_EQ(WithAlternative("Q, I ,Z", 0, "X"), "X,I,Z");
  EXPECT_EQ(WithAlternative("Q,I", 0, ""), "I");
}

TEST(KeyBinding, KeysAreNamedAfterTheirScancodes) {
  // Names follow each other within a run of scancodes, so one that is missing or extra shifts the
  // end of its run. A is 4, which puts the 26th letter, Z, at 29.
  const std::pair<int, const char*> lastOfEachRun[] = {
      {29, "Z"},  {39, "0"},           {49, "Backslash"}, {57, "CapsLock"}, {69, "F12"},   {78, "PageDown"},
      {82, "Up"}, {88, "NumpadEnter"}, {98, "Numpad0"},   {115, "F24"},     {226, "LAlt"}, {230, "RAlt"}};
  for (const auto& [scancode, name] : lastOfEachRun)
    EXPECT_EQ(KeyNames().at(static_cast<SDL_Scancode>(scancode)), name);
}

TEST(KeyBinding, AnAlternativeIsShownAsThePlayerKnowsItsKeys) {
  const std::pair<const char*, const char*> cases[] = {{"Control+Return", "Ctrl + Enter"},
                                                       {"Alt+Shift+LMB", "Alt + Shift + Left click"},
                                                       {"NumpadEnter", "Num Enter"},
                                                       {"NumpadStar", "Num *"},
                                                       {"RAlt", "Right Alt"},
                                                       {"Control", "Ctrl"},
                                                       {"Escape", "Esc"},
                                                       {"F13", "F13"},
                                                       {"Semicolon", ";"},
                                                       {"shift+Mistyped", "shift+Mistyped"},
                                                       {"Shift+Up", "Shift + "}};
  // An alternative with an unknown key is shown exactly as written, its lower-case shift included.
  for (const auto& [alternative, shown] : cases) EXPECT_EQ(KeyDisplayText(alternative).text, shown);
  // An arrow key is drawn as an icon after the text, which is why the text for Shift+Up ends in "+
  // ".
  EXPECT_EQ(KeyDisplayText("Shift+Up").arrow, ui::Icon::ArrowUp);
}

TEST(KeyBinding, AKeyThatDoesSomethingElseTooRaisesANotice) {
  LauncherSettings settings = Installation().Load();
  EXPECT_EQ(KeyNotice(settings, "LShift"),
            "Left Shift is a button now. Combinations with Shift work with the key on the other side.");
  // Not every modifier raises a notice: the left Ctrl key gives none.
  EXPECT_EQ(KeyNotice(settings, "LCtrl"), "");
  EXPECT_EQ(KeyNotice(settings, "F7"), "F7 shows the achievements: here it only presses this control.");
  EXPECT_EQ(KeyNotice(settings, "Shift+F3"), "");
  // F3 matters only while the debug keys are on, and Shift in front of it does not prevent the
  // notice.
  settings.debug_hotkeys = true;
  EXPECT_EQ(KeyNotice(settings, "Shift+F3"), "F3 is a debug key: here it only presses this control.");
}

TEST(KeyBinding, APadLayoutIsRecognisedUntilAKeyChanges) {
  LauncherSettings settings = Installation().Load("gamepad_device_subtypes = keyboard=1");
  settings.ApplyPadLayout(1);
  // Layout 5 leaves layout 1 in place.
  settings.ApplyPadLayout(5);
  EXPECT_EQ(settings.PadLayoutIndex(), 1u);
  EXPECT_EQ(settings.KeyboardBindings()[Control::B], "Escape");
  // The comparison is exact: a different case alone makes the layout a custom one.
  settings.KeyboardBindings()[Control::B] = "escape";
  EXPECT_EQ(settings.PadLayoutIndex(), std::nullopt);
}

TEST(KeyBinding, EachInstrumentsKeysAreResetByThemselves) {
  LauncherSettings settings = Installation().Load(
      "keybind_a = M\nlauncher_drums_keybind_a = N\nmnk_mouse = true\nmnk_tap_target = x\nmnk_sensitivity = 3");
  settings.ResetKeyboardKeys();
  // Resetting the keyboard leaves the drum keys alone.
  EXPECT_EQ(settings.drum_keys[Control::A], "N");
  settings.ResetDrumKeys();
  // The cast narrows the comparison to the option values. Between them, the two resets must also
  // clear the mouse, tap target and sensitivity set in the file.
  EXPECT_TRUE(static_cast<const OptionValues&>(settings) == OptionValues());
}

}  // namespace
}  // namespace launcher
