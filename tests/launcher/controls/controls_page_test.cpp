/*
 * Runs the controls page with virtual controllers, simulated keys, a recording read from a file
 * and a replaceable GameInput, and checks what the page shows against what reaches the options
 * file. The fixture replaces the page's clock, so waits and calibrations end when a test moves the
 * time on, not when real time passes. Tests that need GameInput put the fake in place before the
 * launcher starts, and the fixture closes the launcher before taking it away again.
 */
#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include "launcher/controls/game_input.h"
#include "launcher/controls/game_input_system.h"
#include "launcher/controls/gamepads.h"
#include "launcher/controls/input_names.h"
#include "launcher/controls/sections.h"
#include "launcher/settings/option_map.h"
#include "launcher/shell/product.h"
#include "launcher/ui/ui.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/system.h"
#include "tests/support/launcher/launcher_driver.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using test::PadModel;
using test::VirtualPad;
using testing::HasSubstr;
using testing::IsEmpty;

const PadModel kPad{"Pad", SDL_JOYSTICK_TYPE_GAMEPAD, SDL_GAMEPAD_TYPE_PS5, 0x1234, 1};
// The ids and the name must match the first entry of the fake's ConnectedDevices, and the name is
// one that its Drives accepts.
const PadModel kGuitar{"Axe", SDL_JOYSTICK_TYPE_GUITAR, SDL_GAMEPAD_TYPE_XBOXONE, 0x0E6F, 0x0248};
const PadModel kDrums{"Kit", SDL_JOYSTICK_TYPE_DRUM_KIT, SDL_GAMEPAD_TYPE_XBOX360, 0x1234, 3};

// A machine whose GameInput drives the controllers named "Axe" and "Twin", once it is installed.
struct FakeGameInput : GameInputSystem {
  bool installed = false;
  std::uint8_t tilt = 0;
  // Reports shorter than the default are used to check that a truncated one yields no tilt.
  std::size_t reportLength = 10;
  std::string installerLine;
  // Empty while the installer runs; a test sets it to let the installer end.
  std::optional<std::uint32_t> installerExit;

  // Refers back to the fake, so a tilt that a test changes shows up in the next report without a
  // new device. The fake has to outlive every device it hands out.
  struct Device : GameInputDevice {
    FakeGameInput& system;
    explicit Device(FakeGameInput& owner) : system(owner) {}
    std::size_t ReadRawReport(std::span<std::uint8_t> buffer) override {
      buffer[2] = system.tilt;
      return system.reportLength;
    }
  };

  struct Api : GameInputApi {
    FakeGameInput& system;
    explicit Api(FakeGameInput& owner) : system(owner) {}
    void EnableBackgroundInput() override {}
    std::vector<GameInputDeviceInfo> ConnectedDevices() override {
      // The log is expected to name only the first of these. The plain pad and the device whose
      // flag is false must be left out.
      return {{0x0E6F, 0x0248, true, "Axe"}, {0x1234, 1, true, "Pad"}, {0x0738, 0x4161, false, "Mute"}};
    }
    std::unique_ptr<GameInputDevice> FindDevice(const GameInputDeviceId& id) override {
      // Compares only the first and last byte of the id. They match DeviceIdText: "A1", sixty
      // zeros and "0b" are 64 hex digits, or 32 bytes, in mixed case so that parsing must accept
      // both.
      return id.front() == 0xA1 && id.back() == 0x0B ? std::make_unique<Device>(system) : nullptr;
    }
  };

  // The error is the standard COM code for an interface that is not supported, and the launcher is
  // expected to log it as it stands.
  Opened Open() override { return installed ? Opened(std::make_unique<Api>(*this)) : NotAnswered{0x80004002}; }
  platform::Result<InstallerWatch> StartInstaller(const std::string& commandLine) override {
    installerLine = commandLine;
    // Hands the exit code out once and clears it, so a second installation starts out as still
    // running.
    return InstallerWatch([this] { return std::exchange(installerExit, std::nullopt); });
  }
  bool Drives(SDL_JoystickID id) const override {
    const std::string_view name = SDL_GetJoystickNameForID(id);
    return installed && (name == "Axe" || name == "Twin");
  }
  std::string DeviceIdText(SDL_JoystickID) const override { return "A1" + std::string(60, '0') + "0b"; }
};

class ControlsPageTest : public testing::Test, public test::LauncherDriver {
 protected:
  // The launcher must close while the fake is still in place, since it may use it until then. A
  // test that skips before starting has nothing to close.
  void TearDown() override {
    if (started_) Close();
    ReplaceGameInputSystem(nullptr);
  }

  void StartOnPage(const test::LauncherOptions& options = {}) {
    Start(options);
    started_ = true;
    // The clock is set before the page opens, so no wait begins on real time and then ends on the
    // test's.
    app().controls.clock = [this] { return now_; };
    Open(Page::Controls);
  }

  void Pass(std::chrono::milliseconds time) {
    now_ += time;
    Frames(2);
  }

  // Reads the file from disk each time, so it proves that a change was written and not just kept
  // in memory.
  std::string Saved(std::string_view key) const {
    OptionMap map;
    ReadOptionsFile(Folder() / kOptionsFileName, map);
    return OptionUnescaped(map, key);
  }

  // The row's last chip.
  void ClickChipOf(std::string_view label) {
    const DrawnText* row = Find(label);
    ASSERT_NE(row, nullptr) << label;
    // A chip's text varies, so the click is aimed by position: the height of the label's row, and
    // a fixed distance in from the page's right edge.
    Click(ImVec2{app().pageArea.x1 - ui::Scaled(120), row->box.Center().y});
  }

  void Choose(std::string_view row, std::string_view choice) {
    Click(row);
    Click(choice);
  }

  // An overload with this name hides the ones in LauncherDriver, so the using declaration after it
  // brings them back.
  template <typename Input>
  void Press(Input input, int times) {
    while (times-- > 0) Press(input);
  }
  using LauncherDriver::Press;

  // Moves the input to rest before the run starts, because the run measures from there, then holds
  // it pushed and lets it go. Each phase lasts 800 ms, enough for the 800 ms hold and the 600 ms
  // at rest that a run needs.
  void Calibrate(std::string_view row, const std::function<void(bool pushed)>& move) {
    move(false);
    ClickChipOf(row);
    for (const bool pushed : {true, false}) {
      move(pushed);
      // Lets the page see the new position before time moves on, so the whole 800 ms count for it.
      Frames(2);
      Pass(800ms);
    }
  }

  FakeGameInput gameInput;

 private:
  bool started_ = false;
  TimePoint now_{1h};
};

TEST_F(ControlsPageTest, APadRemapsSwapsClearsAndRestoresWithoutNavigating) {
  StartOnPage();
  VirtualPad& pad = Plug(kDrums);
  VirtualPad& other = Plug(kPad);
  const std::string key = JoystickGuidText(pad.Id());
  Open(Page::Controls);
  Press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
  Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN, 3);
  ASSERT_EQ(FocusedText(), "A");

  const auto assign = [&](SDL_GamepadButton button) {
    // The first press starts the wait on the focused row. The other controller's button must not
    // end it, and the last press must be taken as the assignment instead of acting on the page.
    Press(SDL_GAMEPAD_BUTTON_SOUTH);
    Press(other, SDL_GAMEPAD_BUTTON_NORTH);
    EXPECT_EQ(FocusedText(), "Press a button…");
    Press(button);
    return Saved("gamepad_device_remap");
  };
  // A takes east and B receives south in exchange, keeping its own paddle. Assigning south to A
  // again restores the defaults, so the whole entry disappears.
  EXPECT_EQ(assign(SDL_GAMEPAD_BUTTON_EAST), key + ":a=east,b=south|paddle2");
  // The focus stays on the same row, whose chip now names the east button.
  EXPECT_EQ(FocusedText(), "B");
  EXPECT_EQ(assign(SDL_GAMEPAD_BUTTON_SOUTH), "");
  EXPECT_EQ(assign(SDL_GAMEPAD_BUTTON_WEST), key + ":a=west,x=south|paddle3");
  // A hands over the button it holds at this moment, west, so start receives west while x keeps
  // the south from the step before.
  EXPECT_EQ(assign(SDL_GAMEPAD_BUTTON_START), key + ":a=start,x=south|paddle3,start=west");
  EXPECT_FALSE(log.Has("Play: starting") || app().infoDialog.open);
  Click("Reset");
  EXPECT_EQ(Saved("gamepad_device_remap"), "");

  // Puts the left trigger halfway before the wait starts, so its later movement must not count and
  // the right one is taken.
  pad.SetAxis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0);
  ClickChipOf("Kick pedal");
  for (const SDL_GamepadAxis trigger : {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER}) {
    pad.SetAxis(trigger, SDL_JOYSTICK_AXIS_MAX);
    Frames(2);
  }
  EXPECT_EQ(Saved("gamepad_device_remap"), key + ":lb=rt,rt=lb") << "the left one was not at rest";
  Press(SDL_GAMEPAD_BUTTON_DPAD_UP);
  Press(SDL_GAMEPAD_BUTTON_WEST);
  // The empty "a=" has to be written out, because a missing entry would mean the default button.
  EXPECT_EQ(Saved("gamepad_device_remap"), key + ":a=,lb=rt,rt=lb");
  Screenshot("controls-drums");

  // The second round shows that a cancelled wait returns the focus to its chip and can be started
  // again.
  for (int round = 0; round < 2; ++round) {
    Press(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(app().capture.buttonTarget) << round;
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(FocusedText(), "Unassigned");
  }
  Press(SDL_GAMEPAD_BUTTON_EAST);
  EXPECT_THAT(FocusedText(), HasSubstr("Drum kit · Xbox 360"));
  Press(SDL_GAMEPAD_BUTTON_NORTH);
  EXPECT_TRUE(Shows("Drums and cymbals"));
}

TEST_F(ControlsPageTest, EachControllerKeepsItsOwnSettingsWhateverTheOrder) {
  StartOnPage();
  EXPECT_TRUE(Shows("No controller connected") && Shows("Mapping · Keyboard and mouse"));
  Screenshot("controls-no-controller");
  Click("Off · Experimental");  // the keyboard's card, which is shown already

  std::vector<VirtualPad*> pads;
  // Each controller gets its own button, and the two with a whammy bar their own axis, so settings
  // that end up on the wrong controller can be told apart later.
  for (const auto& [model, row] : {std::pair(kPad, "Red fret"), {kDrums, "Red pad"}, {kGuitar, "Blue fret"}}) {
    VirtualPad& pad = *pads.emplace_back(&Plug(model));
    ASSERT_TRUE(Shows("Mapping · " + model.name));
    ClickChipOf(row);
    // The size is already 1 for the first controller, so the three get MISC3, MISC4 and MISC5,
    // shown later as M3, M4 and M5.
    Press(pad, static_cast<SDL_GamepadButton>(SDL_GAMEPAD_BUTTON_MISC2 + pads.size()));
    if (model.kind == SDL_JOYSTICK_TYPE_DRUM_KIT) continue;
    const SDL_GamepadAxis axis = pads.size() == 1 ? SDL_GAMEPAD_AXIS_LEFTY : SDL_GAMEPAD_AXIS_RIGHTX;
    Calibrate("Whammy bar · automatic", [&](bool pushed) { pad.SetAxis(axis, pushed ? 32767 : 0); });
  }
  EXPECT_EQ(Saved("gamepad_whammy_calibration"),
            JoystickGuidText(pads[0]->Id()) + "=ly:0:32767," + JoystickGuidText(pads[2]->Id()) + "=rx:0:32767");
  Click("Pad");
  Choose("Instrument", "Vocals");
  EXPECT_EQ(Saved("gamepad_device_subtypes"), JoystickGuidText(pads[0]->Id()) + "=1");

  // Plugged in again in reverse, the controllers have to find their settings by their own keys,
  // not by their order.
  for (VirtualPad* pad : pads) Unplug(*pad);
  for (const PadModel& model : {kGuitar, kDrums, kPad}) Plug(model);
  // The pad came last and is shown. It still counts as a singer, so it has a microphone row and no
  // frets.
  EXPECT_TRUE(Shows("Mapping · Pad") && Shows("Microphone: Off") && !Shows("Red fret"));
  Click("Instrument");
  Screenshot("controls-choice-list");
  Click("Guitar");
  EXPECT_TRUE(Find("M3") && Find("Whammy bar · assigned (LY)"));
  Screenshot("controls-pad");
  Click("Kit");
  EXPECT_TRUE(Find("M4") && !Shows("Whammy bar"));
  Click("Axe");
  EXPECT_TRUE(Find("M5") && Find("Whammy bar · assigned (RX)") && !Find("Instrument"));
  Screenshot("controls-guitar");
  Click("Reset");
  EXPECT_TRUE(!Find("M5") && Find("Whammy bar · automatic"));
}

TEST_F(ControlsPageTest, NoCaptureOutlivesItsDeviceOrItsTime) {
  StartOnPage();
  ClickChipOf("Green fret");
  ASSERT_TRUE(app().capture.keyTarget);
  // The three rows start three kinds of wait: for a button, for a movement and for a choice from a
  // list. On the first pass, plugging in must also end the keyboard's wait begun above.
  for (const char* row : {"Green fret", "Tilt · automatic", "Instrument"}) {
    VirtualPad& pad = Plug(kPad);
    EXPECT_FALSE(app().capture.Waiting());
    ClickChipOf(row);
    EXPECT_TRUE(app().capture.Waiting() || ui::AnyPopupOpen()) << row;
    Unplug(pad);
    EXPECT_FALSE(app().capture.Waiting() || ui::AnyPopupOpen()) << row;
  }

  VirtualPad& pad = Plug(kGuitar);
  Calibrate("Tilt · automatic", [&](bool pushed) { pad.SetAxis(SDL_GAMEPAD_AXIS_RIGHTY, pushed ? -20000 : 0); });
  EXPECT_EQ(Saved("gamepad_tilt_calibration"), JoystickGuidText(pad.Id()) + "=ry:0:-20000");
  Press(SDL_GAMEPAD_BUTTON_DPAD_UP);
  Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  Press(SDL_SCANCODE_DELETE);
  EXPECT_EQ(Saved("gamepad_tilt_calibration"), "");

  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_TRUE(Shows("Tilt the neck up"));
  Press(SDL_GAMEPAD_BUTTON_EAST);
  EXPECT_EQ(FocusedText(), "Assign");
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  // Time runs out with no input moved, so the run gives up and logs what it saw.
  Pass(10s);
  EXPECT_TRUE(Shows("No movement found: try again") && log.Has("found no movement: 0>0 0>0"));
  Open(Page::Play);
  // The failure message keeps the launcher busy even after the page is left, and has to time out
  // from there.
  EXPECT_TRUE(app().IsBusy());
  Pass(2500ms);
  EXPECT_EQ(app().BusyReasons(), "");
}

TEST_F(ControlsPageTest, TheKeyboardTakesKeysPartsAndPresets) {
  StartOnPage();
  Press(SDL_SCANCODE_RIGHT);
  Press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Saved("mnk_mode"), "true");
  Press(SDL_SCANCODE_DOWN, 3);
  ASSERT_EQ(FocusedText(), "D");

  Press(SDL_SCANCODE_RETURN);
  SetKey(SDL_SCANCODE_LCTRL, true);
  SetKey(SDL_SCANCODE_LSHIFT, true);
  // The modifiers appear in a fixed order, though Ctrl went down first.
  EXPECT_EQ(FocusedText(), "Shift + Ctrl + …");
  Press(SDL_SCANCODE_E);
  SetKey(SDL_SCANCODE_LCTRL, false);
  SetKey(SDL_SCANCODE_LSHIFT, false);
  Press(SDL_SCANCODE_RIGHT);
  // The chip to the right adds a second key. The arrow pressed next is taken as that key and does
  // not move the focus.
  Press(SDL_SCANCODE_RETURN);
  Press(SDL_SCANCODE_DOWN);
  EXPECT_EQ(Saved("keybind_a"), "Shift+Ctrl+E,Down");
  Press(SDL_SCANCODE_RETURN);
  // Return starts the wait and is then itself the key being assigned, so its auto-repeat arrives
  // just when the wait is over.
  SetKey(SDL_SCANCODE_RETURN, true);
  Send({.key = {.type = SDL_EVENT_KEY_DOWN,
                .windowID = SDL_GetWindowID(app().window),
                .scancode = SDL_SCANCODE_RETURN,
                .key = SDLK_RETURN,
                .down = true,
                .repeat = true}});
  SetKey(SDL_SCANCODE_RETURN, false);
  EXPECT_EQ(FocusedText(), "Enter") << "holding the key must not start another wait";

  Press(SDL_SCANCODE_RETURN);
  // Lets the wait run out after six seconds, so Left moves to the first key again and Delete
  // removes that one, leaving only Return.
  Pass(6001ms);
  Press(SDL_SCANCODE_LEFT);
  Press(SDL_SCANCODE_DELETE);
  EXPECT_EQ(Saved("keybind_a"), "Return");
  Click("Reset");
  EXPECT_EQ(Saved("keybind_a"), "D");

  Press(SDL_SCANCODE_DOWN, 3);
  Press(SDL_SCANCODE_RETURN);
  Press(SDL_SCANCODE_DOWN);
  Press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Saved("gamepad_device_subtypes"), "keyboard=8");
  // Changing the instrument also brings its own default keys, so the binding goes from D to K.
  EXPECT_TRUE(Find("Kick pedal") && Saved("keybind_a") == "K");
  Press(SDL_SCANCODE_RETURN);
  // The list opens on the current choice, and Escape closes it without a change.
  EXPECT_EQ(FocusedText(), "Drums");
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(FocusedText(), "Instrument | Drums");

  Choose("Instrument", "Vocals");
  Choose("Layout", "Arrows + Z/X");
  EXPECT_EQ(Saved("keybind_a"), "Z");
  ClickChipOf("Move forward");
  Press(SDL_SCANCODE_F7);
  // A key that differs from the preset turns the layout into the user's own, and a key the
  // launcher already uses brings up a note.
  EXPECT_TRUE(Find("Your own keys") && Shows("F7 shows the achievements"));
  Screenshot("controls-keyboard-sings");

  Press(SDL_SCANCODE_DOWN, 25);
  Press(SDL_SCANCODE_RETURN);
  Press(SDL_SCANCODE_DOWN);
  Press(SDL_SCANCODE_LEFT, 2);
  EXPECT_EQ(FocusedText(), "0.8×");
  // Compared as a number, so the test does not depend on how many digits are written.
  EXPECT_FLOAT_EQ(std::stof(Saved("mnk_sensitivity")), 0.8f);
}

// "Other controls" heads what an instrument's groups leave, and is not drawn when they leave nothing.
TEST_F(ControlsPageTest, OtherControlsAreHeadedOnlyWhenThereAreAny) {
  StartOnPage();
  std::vector<InputName> inputs;
  for (const Control control : kControls) inputs.push_back({control, {}, "an input"});
  const std::vector<InputGroup> everything = {{"Every control", inputs}};
  // Leaves out only the last control, the smallest remainder that still needs the heading.
  const std::vector<InputGroup> allButOne = {{"Every control", {inputs.begin(), inputs.end() - 1}}};
  for (const auto& [names, headed] :
       {std::pair{InputNames(everything), false}, std::pair{InputNames(allButOne), true}}) {
    float height = 0;  // as drawn in the last frame, so that the section ends at the window's bottom
    ShowScene([&] {
      Section section(app(), {0, ImGui::GetIO().DisplaySize.y - height}, ImGui::GetIO().DisplaySize.x);
      InstrumentKeyRows(section, names);
      height = section.Height();
    });
    // The first frame draws with a height of 0, below the window, and measures the section; the
    // second places it where it can be seen.
    Frames(2);
    EXPECT_EQ(Shows("Other controls"), headed);
  }
  // The scene refers to local variables, so it has to go before another frame could draw it.
  ShowScene(nullptr);
}

TEST_F(ControlsPageTest, TheMeterFollowsARecordingAndLetsGoOfTheDevice) {
  // A constant 16384 is half of full scale, so the level to expect is 0.5 at any moment of the
  // recording.
  const std::vector<std::int16_t> halfScale(4096, 16384);
  test::WriteFile(Folder() / "voice.raw",
                  std::string_view(reinterpret_cast<const char*>(halfScale.data()), 2 * halfScale.size()));
  StartOnPage();
  // SDL's disk driver reads the recording from a file in place of a microphone. The hints have to
  // be set before the page opens the device, which happens only once one is chosen.
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "disk", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_AUDIO_DISK_INPUT_FILE, platform::ToUtf8(Folder() / "voice.raw").c_str());
  SDL_SetHint(SDL_HINT_AUDIO_FREQUENCY, "48000");
  const MicrophoneMeter& meter = app().controls.meter;
  const auto reaches = [&](float level) {
    // Takes the first level above zero and allows 15 % either way.
    return RunUntil([&] { return meter.Level() > 0; }) && std::abs(meter.Level() / level - 1) < 0.15;
  };

  Click("Microphone");
  Click("Device");
  EXPECT_EQ(Saved("usb_microphone_1"), "default");
  EXPECT_TRUE(reaches(0.5f)) << meter.Level();
  Press(SDL_SCANCODE_DOWN, 3);
  Press(SDL_SCANCODE_RETURN);
  Press(SDL_SCANCODE_LEFT, 2);
  EXPECT_EQ(FocusedText(), "Gain | −12 dB");
  EXPECT_EQ(Saved("usb_microphone_1_gain"), "-12");
  Screenshot("controls-microphone");
  const float before = meter.Level();
  // The recording has run out, so the level has to fall as the test's clock moves on instead of
  // staying at its last value.
  EXPECT_TRUE(RunUntil([&] {
    Pass(1s);
    return meter.Level() <= before / 16;
  }));

  // A stream that is opened anew hears the recording from its start.
  Pass(1min);
  SDL_Event unplugged{.adevice = {.type = SDL_EVENT_AUDIO_DEVICE_REMOVED, .recording = true}};
  Send(unplugged);
  // Half scale at -12 dB is 0.5 × 10^(-12/20), about 0.126.
  EXPECT_TRUE(reaches(0.125f)) << meter.Level();

  Open(Page::Play);
  // Leaving the page must release the device, so that the launcher doesn't keep recording.
  EXPECT_FALSE(meter.IsOpen());
  app().settings.usb_microphones[0].device = "Gone";
  Open(Page::Controls);
  // A saved device that is not there stays visible by name, and no other device is opened in its
  // place.
  EXPECT_TRUE(Shows("Gone (not connected)") && !meter.IsOpen());
  Click("Reset");
  EXPECT_EQ(Saved("usb_microphone_1") + Saved("usb_microphone_1_gain"), "0");
}

TEST_F(ControlsPageTest, GameInputIsInstalledAndThenReadsTheTiltAndHidesTwins) {
  ReplaceGameInputSystem(&gameInput);
  // An empty file is enough, because the fake only records the command line and never runs it.
  test::WriteFile(Folder() / "GameInputRedist.msi", "");
  StartOnPage();
  EXPECT_TRUE(log.Has("API 3 not answered: 0x80004002") && log.Has("; its installer is beside the launcher"));
  const VirtualPad& guitar = Plug(kGuitar);
  Screenshot("controls-gameinput");
  for (const char* offer : {"GameInput missing · Install", "Did not install · Try again"}) {
    EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_GAMEINPUT_RAW"), "0");
    Click(offer);
    Click("Install");
    EXPECT_TRUE(Shows("Installing GameInput…") && app().IsBusy());
    // False on the first pass, so that installer ends without having installed anything and the
    // page offers another try. It is true on the second, which then succeeds.
    gameInput.installed = GameInputStillMissing();
    // The Windows installer's code for success with a restart still needed.
    gameInput.installerExit = 3010;
    Frames(2);
  }
  EXPECT_EQ(gameInput.installerLine,
            "/i \"" + platform::ToUtf8(Folder() / "GameInputRedist.msi") + "\" /passive /norestart");
  EXPECT_FALSE(Shows("Xbox One guitars"));
  EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_GAMEINPUT_RAW"), "1");
  EXPECT_EQ(log.LinesStarting("GameInput's raw reports").size(), 2u);
  EXPECT_TRUE(log.Has("connected (1: 0E6F:0248 Axe)"));

  // Moves only the byte in the raw report and no axis of the pad, so the saved gip entry proves
  // that the reports are being read.
  Calibrate("Tilt · automatic", [&](bool pushed) { gameInput.tilt = pushed ? 200 : 10; });
  EXPECT_EQ(Saved("gamepad_tilt_calibration"), JoystickGuidText(guitar.Id()) + "=gip:10:200");
  gameInput.reportLength = 9;
  // The fake still fills in the tilt byte, but with nine bytes reported the value must be refused.
  EXPECT_FALSE(ReadGameInputTilt(guitar.Id()));

  // GameInput drives both controllers called Twin. The first is dropped as a duplicate and the
  // second kept, while the pad, which GameInput does not drive, stays.
  const SDL_JoystickID twin = Plug({"Twin"}).Id(), alone = Plug({"Twin"}).Id(), pad = Plug({"Pad"}).Id();
  EXPECT_THAT(ListGamepadsWithoutTwins(), testing::ElementsAre(guitar.Id(), alone, pad));
  EXPECT_EQ(SDL_GetGamepadFromID(twin), nullptr);
}

// This build has none of GameInput's layouts, so a GameInput that is there stays off, and no installation is offered
// for it.
TEST_F(ControlsPageTest, AGameInputThatIsThereIsNotCalledNorOffered) {
  const std::string_view standIn = SL2_STANDIN_GAMEINPUT;
  // Skipping here leaves the launcher unstarted, a case that TearDown allows for.
  if (standIn.empty()) GTEST_SKIP() << "gameinput.dll is a Windows library";
  // Found by its name, where the system looks for libraries.
  const test::TempFolder system;
  ASSERT_TRUE(platform::Copy(platform::ToPath(standIn), system / "gameinput.dll"));
  // Put in front of the existing path, so this library is found before another of the same name.
  // It has to be set before the launcher starts, because the search happens then.
  const test::ScopedEnvironment path(
      "PATH", platform::ToUtf8(system.Path()) + ";" + platform::GetEnvironment("PATH").value_or(""));
  test::WriteFile(Folder() / "GameInputRedist.msi", "");
  StartOnPage();
  EXPECT_THAT(
      log.LinesStarting("GameInput 3: "),
      testing::ElementsAre("GameInput 3: this build of the launcher cannot call gameinput.dll (Xbox One guitars "
                           "and drum kits such as the PDP Riffmaster)"));
  Plug(kGuitar);
  EXPECT_FALSE(Shows("Xbox One guitars") || Shows("GameInput missing · Install"));
  // Even with an installer beside the launcher, none may be run for a library that is already
  // there.
  EXPECT_FALSE(RunGameInputInstaller());
  EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_GAMEINPUT_RAW"), "0");
}

TEST_F(ControlsPageTest, ControllersAreMappedLentToTheGameAndTakenBack) {
  // A small test program takes the game's name, so Play starts a real process whose end the test
  // decides.
  ASSERT_TRUE(platform::Copy(platform::ToPath(SL2_TEST_CHILD), Folder() / kGameProgram) &&
              platform::MakeExecutable(Folder() / kGameProgram));
  StartOnPage({.commandLine = " --launcher_update_url="});
  // Which line appears depends on the machine, since this test uses the real GameInput.
  EXPECT_TRUE(log.Has("gameinput.dll not found") || log.Has("cannot call gameinput.dll") || log.Has("not answered"));
  VirtualPad& guitar = Plug({"Old axe", SDL_JOYSTICK_TYPE_GUITAR, SDL_GAMEPAD_TYPE_PS3, 0x12BA, 0x0100});
  guitar.SetButton(SDL_GAMEPAD_BUTTON_NORTH, true);
  Frames();
  // The press on north must arrive as west, which shows that the launcher's own mapping for this
  // PS3 guitar is in force.
  EXPECT_TRUE(SDL_GetGamepadButton(SDL_GetGamepadFromID(guitar.Id()), SDL_GAMEPAD_BUTTON_WEST));
  guitar.SetButton(SDL_GAMEPAD_BUTTON_NORTH, false);

  app().request = Request::Play;
  Frames(2);
  // The launcher lets go of the controller while the game runs.
  EXPECT_EQ(SDL_GetGamepadFromID(guitar.Id()), nullptr);
  // Written under another name and then moved, so the program never finds a file that is only half
  // written.
  test::WriteFile(Folder() / "exit.tmp", "0");
  ASSERT_TRUE(platform::Move(Folder() / "exit.tmp", Folder() / "exit"));
  ASSERT_TRUE(RunUntil([&] { return log.Has("controllers after the game: 1. Old axe (ps3, guitar, 12BA:0100"); }));
  EXPECT_TRUE(IsActiveGamepad(guitar.Id()));
  // The guitar is opened again after the game, but its mapping is logged only once.
  EXPECT_EQ(log.LinesStarting("a PS3 Fretline guitar").size(), 1u);
}

TEST_F(ControlsPageTest, EverySectionFitsInEveryLanguage) {
  StartOnPage();
  Plug(kPad);
  for (const Language language : kLanguages) {
    app().SetLanguage(language);
    for (const auto kind : {DeviceCard::Kind::Controller, DeviceCard::Kind::Keyboard, DeviceCard::Kind::Microphone}) {
      app().controls.selected = {kind};
      // The second frame draws with the sizes measured in the first, so only lasting faults are
      // counted.
      Frames(2);
      EXPECT_THAT(LayoutFaults(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace launcher
