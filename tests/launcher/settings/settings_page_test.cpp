/*
 * Drives the settings pages in a running launcher with keys, pad buttons and the mouse, then looks
 * at the focus, the drawn texts and the options file. StartOn puts the options on disk before the
 * launcher starts, and Saved reads the file afresh each time, so a test sees whether an input was
 * saved at once. The last tests put the launcher in the state of waiting for a key and check which
 * input gets bound.
 */
#include <gmock/gmock.h>

#include "launcher/settings/categories.h"
#include "launcher/ui/ui.h"
#include "tests/launcher/settings/installation.h"
#include "tests/support/launcher/launcher_driver.h"

namespace launcher {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

class SettingsPageTest : public testing::Test, public test::LauncherDriver {
 protected:
  void StartOn(Page page, std::string_view options = "") {
    test::WriteFile(Folder() / "sl2_options.toml", options);
    Start();
    Open(page);
  }

  // What the options file holds at this moment.
  std::string Saved(std::string_view key) const {
    // The file is read on each call, and the result is copied out because the map ends with the
    // function. A key that the file lacks gives "", which the tests use to show that nothing was
    // saved.
    OptionMap map;
    ReadOptionsFile(Folder() / "sl2_options.toml", map);
    return std::string(OptionText(map, key));
  }

  const std::string& SelectedKey() const { return app().settingsPage.settings_row_key; }

  // A point on the selected row's middle line, so many units from its right end.
  ImVec2 InSelectedRow(float fromRight) const {
    // at() throws if the page has no remembered row, so a row must have been selected. The
    // distance is scaled like the interface.
    const Rect& row = app().settingsPage.row_rects.at(app().settingsPage.settings_row.at(app().page));
    return {row.x1 - ui::Scaled(fromRight), row.Center().y};
  }
};

struct Buttons {
  std::function<void(test::LauncherDriver&)> up, down, left, right, accept, back, reset, info;
};

// Makes one function per input and fills the fields of Buttons in their order, so callers must
// pass up, down, left, right, accept, back, reset and info in just that order. A field left out
// would be an empty function that throws when called.
template <typename... Inputs>
Buttons Pressing(Inputs... inputs) {
  return {[inputs](test::LauncherDriver& driver) { driver.Press(inputs); }...};
}

class SettingsNavigation : public SettingsPageTest, public testing::WithParamInterface<bool> {
 protected:
  // The parameter chooses the device, true for the pad, so each TEST_P runs once with either and
  // must behave the same.
  const Buttons press =
      GetParam() ? Pressing(SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_GAMEPAD_BUTTON_DPAD_LEFT,
                            SDL_GAMEPAD_BUTTON_DPAD_RIGHT, SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_EAST,
                            SDL_GAMEPAD_BUTTON_WEST, SDL_GAMEPAD_BUTTON_NORTH)
                 : Pressing(SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
                            SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F, SDL_SCANCODE_R);
};

INSTANTIATE_TEST_SUITE_P(By, SettingsNavigation, testing::Bool(),
                         [](const auto& test) { return test.param ? "Pad" : "Keyboard"; });

TEST_P(SettingsNavigation, AChoiceIsEditedASwitchFlippedAndTheCategoryReset) {
  StartOn(Page::ModsTools, "audio_volume = 40");
  press.right(*this);
  EXPECT_THAT(FocusedText(), HasSubstr("Autoplay"));

  press.accept(*this);
  // Left from "none" goes round to "all", and the file has it before the editing ends.
  press.left(*this);
  EXPECT_EQ(Saved("sl2_autoplay"), "all");
  // While the choice is being edited, down does not leave the row: the two steps right still
  // change Autoplay, from "all" round to "none" and on to "others".
  press.down(*this);
  press.right(*this);
  press.right(*this);
  EXPECT_EQ(Saved("sl2_autoplay"), "others");

  press.back(*this);
  press.down(*this);
  press.accept(*this);
  EXPECT_EQ(Saved("debug_hotkeys"), "true");

  // The reset covers both options of this category, while the volume, which belongs to another,
  // keeps its 40.
  press.reset(*this);
  EXPECT_EQ(Saved("sl2_autoplay"), "none");
  EXPECT_EQ(Saved("debug_hotkeys"), "false");
  EXPECT_EQ(Saved("audio_volume"), "40");
}

TEST_P(SettingsNavigation, TheFocusMovesBetweenCategoriesAndTheirRememberedRows) {
  StartOn(Page::ModsGameplay);
  // Moves off the first row, so that coming back later can show that the row was remembered.
  press.down(*this);
  press.left(*this);
  EXPECT_EQ(FocusedText(), "Gameplay");
  press.down(*this);
  EXPECT_EQ(app().page, Page::ModsSound);
  press.accept(*this);
  EXPECT_THAT(FocusedText(), HasSubstr("Change effects with the D-pad"));
  // The accept that went from the category into its rows must not also flip the switch it landed
  // on.
  EXPECT_EQ(Saved("sl2_guitar_fx_dpad"), "");

  press.back(*this);
  press.up(*this);
  press.right(*this);
  EXPECT_THAT(FocusedText(), HasSubstr("Infinite front-end"));
  press.info(*this);
  EXPECT_TRUE(Shows("hold the fret of a hammer-on"));
  // The dialog keeps the page's shortcuts from it.
  press.reset(*this);
  EXPECT_EQ(Saved("sl2_hit_window"), "");
  // Three steps back: out of the dialog, from the rows to the categories, and from there to the
  // Play page.
  press.back(*this);
  press.back(*this);
  press.back(*this);
  EXPECT_EQ(app().page, Page::Play);
}

TEST_P(SettingsNavigation, ALongListScrollsToItsLastRowAndBackToItsFirstHeading) {
  StartOn(Page::SettingsGraphics, "lumabridge_scaling = fsr");
  // Twelve steps are more than the list needs, as eight lead back to its top, so the focus has to
  // stop at the last row and not go round.
  for (int i = 0; i < 12; ++i) press.down(*this);
  Settle();
  EXPECT_THAT(FocusedText(), HasSubstr("Soft shadows in corners"));
  for (int i = 0; i < 8; ++i) press.up(*this);
  Settle();
  EXPECT_EQ(SelectedKey(), "renderer");
  // The text is drawn as the heading and as the row's name, so the list must scroll past the first
  // row until its heading shows too.
  EXPECT_EQ(std::ranges::count(Texts(), "Renderer", &DrawnText::text), 2);
}

TEST_F(SettingsPageTest, TheMouseSelectsARowAndChangesItOnlyByItsSwitchOrArrows) {
  StartOn(Page::SettingsDisplay);
  Click("V-Sync");
  Settle();
  EXPECT_EQ(SelectedKey(), "vsync");
  EXPECT_EQ(Saved("lumabridge_present_mode"), "");
  // This point lies on the switch; the click on the name before it only selected the row.
  Click(InSelectedRow(46));
  EXPECT_EQ(Saved("lumabridge_present_mode"), "immediate");

  MoveMouse(Find("Frame rate")->box.Center());
  // Hovering alone selects the row, without a click. The click far from the right end must then
  // not open the value for typing, and the one at 34 units hits the arrow that raises 60 to 120.
  ASSERT_TRUE(RunUntil([&] { return SelectedKey() == "fps"; }));
  Settle();
  Click(InSelectedRow(300));
  EXPECT_FALSE(ui::AnyEditing());
  Click(InSelectedRow(34));
  EXPECT_EQ(Saved("sl2_frame_rate"), "120");

  Click("Reset display");
  EXPECT_EQ(Saved("sl2_frame_rate"), "60");
  Click("Audio");
  EXPECT_EQ(app().page, Page::SettingsAudio);
}

TEST_F(SettingsPageTest, ALanguageIsSpokenAtOnce) {
  StartOn(Page::SettingsGame);
  Press(SDL_SCANCODE_RIGHT);
  Press(SDL_SCANCODE_RETURN);
  Press(SDL_SCANCODE_LEFT);
  EXPECT_EQ(Saved("launcher_language"), "3");
  EXPECT_TRUE(Shows("Introvideos überspringen"));
  // The choice is still being edited, so a further step changes the language back.
  Press(SDL_SCANCODE_RIGHT);
  EXPECT_TRUE(Shows("Skip the intro videos"));
}

TEST_F(SettingsPageTest, ACategoryWithoutOptionsLeadsToTheFirstAndPacksHasItsOwnPage) {
  StartOn(Page::ModsStage);
  EXPECT_EQ(app().page, Page::ModsHighway);
  Open(Page::ModsPacks);
  EXPECT_EQ(app().page, Page::ModsPacks);
  EXPECT_TRUE(Shows("Mods made by players"));
}

TEST_F(SettingsPageTest, NoTextOverlapsAnotherInAnyCategoryOrLanguage) {
  test::WriteFile(Folder() / "sl2_options.toml", "sl2_frame_rate = 120");
  for (const Language language : kLanguages) {
    // The launcher is started anew for each language and closed at the end of the round. Pictures
    // are taken for two languages only, but the layout is checked in all of them.
    Start({.language = language});
    for (const Page tab : {Page::ModsHighway, Page::SettingsDisplay}) {
      for (const SettingsCategory& category : OfferedCategories(tab)) {
        const std::string name = "settings_" + std::to_string(static_cast<int>(category.page));
        Open(category.page);
        if (language == Language::English || language == Language::German) {
          Screenshot(name + "_" + (language == Language::German ? "de" : "en"));
        }
        EXPECT_THAT(LayoutFaults(), IsEmpty()) << name << " in " << LanguageName(language);
      }
    }
    Close();
  }
}

TEST_F(SettingsPageTest, ChoosingXenosReshapesTheCategory) {
  StartOn(Page::SettingsGraphics);
  Press(SDL_SCANCODE_RIGHT);
  Press(SDL_SCANCODE_RETURN);
  Press(SDL_SCANCODE_RIGHT);
  Screenshot("settings_xenos");
  EXPECT_TRUE(Shows("With Xenos there is no upscaling"));
  EXPECT_FALSE(Shows("Sharpness"));
  EXPECT_THAT(LayoutFaults(), IsEmpty());
}

class KeyCaptureTest : public SettingsPageTest {
 protected:
  KeyCaptureTest() { StartOn(Page::ModsTools); }

  // Starts the wait directly, without going through a row of the page; by default for the first
  // key of A.
  void Wait(Control control = Control::A, std::size_t slot = 0) { app().capture.WaitForKey(control, slot); }
};

TEST_F(KeyCaptureTest, HeldModifiersBecomePrefixesOrAKeyOfTheirOwn) {
  // Slot 1 is the second key, so the first one, Q, must stay. Right Ctrl and left Shift lose their
  // side as prefixes and come out as "Shift+Ctrl+" whichever was pressed first, and Escape is
  // bound instead of leaving the page.
  Wait(Control::LeftTrigger, 1);
  SetKey(SDL_SCANCODE_RCTRL, true);
  SetKey(SDL_SCANCODE_LSHIFT, true);
  Press(SDL_SCANCODE_LGUI);
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Saved("keybind_left_trigger"), "Q,Shift+Ctrl+Escape");
  EXPECT_EQ(app().page, Page::ModsTools);
  SetKey(SDL_SCANCODE_RCTRL, false);
  SetKey(SDL_SCANCODE_LSHIFT, false);

  Wait();
  SetKey(SDL_SCANCODE_LSHIFT, true);
  SetKey(SDL_SCANCODE_LCTRL, true);
  // A modifier can only be bound as a key once it is let go without another key. With Ctrl still
  // down the wait goes on; when that is released too, Shift is bound, this time with its side.
  SetKey(SDL_SCANCODE_LSHIFT, false);
  EXPECT_TRUE(app().capture.keyTarget);
  SetKey(SDL_SCANCODE_LCTRL, false);
  EXPECT_EQ(Saved("keybind_a"), "LShift");
  EXPECT_THAT(app().capture.keyNotice, StartsWith("Left Shift is a button now."));
}

TEST_F(KeyCaptureTest, AClickIsBoundToTheActiveSetAndThePadCancels) {
  // This makes the drum keys the active set, so the click is stored there and the guitar's key
  // stays "D". The click must not reach the category under it either, so the page stays.
  app().settings.gamepad_device_subtypes = "keyboard=8";
  Wait();
  Click("Sound");
  EXPECT_EQ(Saved("launcher_drums_keybind_a"), "LMB");
  EXPECT_EQ(Saved("launcher_guitar_keybind_a"), "D");
  EXPECT_EQ(app().page, Page::ModsTools);

  Wait(Control::B);
  Press(SDL_GAMEPAD_BUTTON_EAST);
  EXPECT_FALSE(app().capture.keyTarget);
  EXPECT_EQ(Saved("keybind_b"), "D");
}

TEST_F(KeyCaptureTest, TheEnterThatStartedAWaitIsReleasedForThePageToo) {
  Press(SDL_SCANCODE_DOWN);
  SetKey(SDL_SCANCODE_RETURN, true);
  ASSERT_EQ(Saved("debug_hotkeys"), "true");
  Wait();
  // The wait must not bind this release, yet has to pass it on. If the page still took Enter for
  // held, the later press would not flip the switch back.
  SetKey(SDL_SCANCODE_RETURN, false);
  Press(SDL_SCANCODE_M);
  EXPECT_EQ(Saved("keybind_a"), "M");
  Press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Saved("debug_hotkeys"), "false");
}

}  // namespace
}  // namespace launcher
