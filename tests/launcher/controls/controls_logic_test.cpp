/*
 * Checks the controller and microphone logic directly, with no window or device: remap and
 * calibration lists kept as text, the calibration run, the whammy that finds its own rest
 * position, the recording level and the names of inputs. Text goes in and edited text or a
 * computed level comes out, and time is passed in as a value, so exact limits can be tested. The
 * list tests also feed in broken entries, which must not disturb the good ones.
 */
#include <gmock/gmock.h>

#include "launcher/controls/calibration.h"
#include "launcher/controls/gamepads.h"
#include "launcher/controls/input_names.h"
#include "launcher/controls/microphone.h"
#include "launcher/controls/pad_names.h"
#include "launcher/controls/remap.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

TEST(Remap, SectionsApplyFromTheGeneralToTheParticular) {
  // Bits follow SDL's button numbers: 0 is south, 1 east, 2 west. Case and spaces don't matter,
  // and unknown names are dropped, so "east|EAST| foo |" leaves bit 1. The xbox360 section beats a
  // later "*", and the device's own section beats both; within it the last entry for a button
  // counts. Sections for other models, without a name or without a colon change nothing, which
  // leaves the default of bits 0 and 19.
  const std::tuple<const char*, const char*, SourceMask> cases[] = {
      {"", "", 1 | 1 << 19},
      {"*:a=b", "", 0},
      {"*: A = east|EAST| foo |", "", 2},
      {"Xbox360  :a=west;*:a=north", "", 4},
      {"ps4:a=west;a=north;:a=north;*:=north,a", "", 1 | 1 << 19},
      {"xbox360:a=west", "other:a=east; AA:BB :a=north,a=rt", SourceMask{1} << 33},
  };
  for (const auto& [global, device, mask] : cases) {
    EXPECT_EQ(BuildButtonMasks(global, device, "xbox360", "aa:bb")[RemapTarget::A], mask) << global << ' ' << device;
  }
}

TEST(Remap, EditsRewriteOnlyTheControllersOwnSection) {
  std::string text = "k:lb=rb,rb=lb; other:b=west ;;junk";
  // Edits the text it was given in place, even as a const object, so that text must outlive it.
  const ControllerRemap remap{"", text, "ps4", "k"};
  // The button is already assigned there, so nothing changes and the result is false.
  EXPECT_FALSE(remap.Assign(RemapTarget::Lb, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER));
  remap.Assign(RemapTarget::A, SDL_GAMEPAD_BUTTON_EAST);
  // B takes over the south that A gave up and keeps its own paddle2. The rewritten section moves
  // to the end in a fixed button order, while other sections and junk stay.
  EXPECT_EQ(text, "other:b=west;junk;k:a=east,b=south|paddle2,lb=rb,rb=lb");
  remap.Reset();
  EXPECT_EQ(text, "other:b=west;junk");

  text.clear();
  remap.Clear(RemapTarget::A);
  remap.Assign(RemapTarget::A, SDL_GAMEPAD_BUTTON_LEFT_PADDLE1);
  EXPECT_EQ(text, "k:a=paddle2,b=east") << "one paddle must not press two buttons";

  // Dropping the device's section alone would leave north from the ps4 section. Reset writes west,
  // the value of the "*" section, into the device's own section instead.
  ControllerRemap{"*:a=west;ps4:a=north", text, "ps4", "k"}.Reset();
  EXPECT_EQ(text, "k:a=west");
}

TEST(ControllerKeys, ASerialThatWouldBreakAListIsRefused) {
  // A serial becomes a key in lists that split at commas, semicolons and equals signs, so those
  // are refused, while colons and inner spaces pass.
  for (const char* serial : {"0123-AB", "a0:b1:c2", "two words"}) EXPECT_TRUE(IsUsableAsKey(serial)) << serial;
  for (const char* serial : {"", " a", "a\"", "a\\", "a\nb", "a,b", "a;b", "a=b"}) {
    EXPECT_FALSE(IsUsableAsKey(serial)) << serial;
  }
}

TEST(CalibrationEntries, TheLastSensibleOneCounts) {
  // The gip entry counts although others follow: they have no travel between rest and pushed, an
  // unknown input, a malformed number, a missing number or another key.
  const auto entry = FindCalibration("k=lx:0:9, K = gip:3:208 junk,k=rx:5:5,k=zz:0:1,k=rx:1x:2,k=rx:1,j=ly:0:1", "k");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Text(), "gip:3:208");
  AnalogSamples samples;
  samples[AnalogInput::GameInputTilt] = 85;
  // (85 - 3) / (208 - 3) = 82 / 205 = 0.4. The tilt reads 0.5 at the same point, so its scale is
  // steeper.
  EXPECT_FLOAT_EQ(entry->Level(CalibrationKind::Whammy, samples), 0.4f);
  EXPECT_FLOAT_EQ(entry->Level(CalibrationKind::Tilt, samples), 0.5f);

  // Both old entries go, whatever their case, and the new one is added at the end; an empty value
  // only removes.
  EXPECT_EQ(SetListEntry("k1=8, K1 = 1 ,k2=1, odd", "k1", "1"), "k2=1,odd,k1=1");
  EXPECT_EQ(SetListEntry("k1=8,k2=1", "k1", ""), "k2=1");
}

TEST(CalibrationRuns, TheLikeliestHeldInputWins) {
  using enum AnalogInput;
  // The largest movement does not simply win. A trigger at full travel loses to a stick axis at
  // 30000 but beats one at 20000, and a stick at -10000 beats an accelerometer at 19000. The
  // expected text reads input, rest, pushed.
  const std::tuple<CalibrationKind, std::vector<std::pair<AnalogInput, int>>, const char*> cases[] = {
      {CalibrationKind::Whammy, {{LeftTrigger, 32767}, {RightX, 30000}}, "rx:0:30000"},
      {CalibrationKind::Whammy, {{LeftTrigger, 32767}, {RightX, 20000}}, "lt:0:32767"},
      {CalibrationKind::Tilt, {{AccelY, 19000}, {LeftY, -10000}}, "ly:0:-10000"},
      {CalibrationKind::Tilt, {{AccelX, 4000}, {AccelY, 7000}}, "ay:0:7000"},
  };
  for (const auto& [kind, moves, expected] : cases) {
    const AnalogSamples rest{.open = true};
    AnalogSamples pushed = rest;
    for (const auto& [input, value] : moves) pushed[input] = value;
    Calibration state = Calibration::Sampling;
    CalibrationRun run(1, kind, rest, {});
    const auto advance = [&](const AnalogSamples& samples, std::chrono::milliseconds time) {
      return run.Advance(state, "k", samples, TimePoint(time));
    };
    // The push counts once held for 800 ms, from 100 to 900, and the result comes after 600 ms
    // back at rest, from 1000 to 1600. One millisecond less must not be enough.
    advance(pushed, 100ms);
    advance(pushed, 899ms);
    EXPECT_EQ(state, Calibration::Sampling);
    advance(pushed, 900ms);
    advance(rest, 1000ms);
    EXPECT_FALSE(advance(rest, 1599ms));
    EXPECT_EQ(advance(rest, 1600ms).value().Text(), expected);
  }
}

TEST(AutomaticWhammies, LearnWhereTheAxisRests) {
  AutomaticWhammy pad, guitar, disguised;
  EXPECT_EQ(pad.Level(3000, false, {}), 0);
  EXPECT_EQ(pad.Level(-32767, false, {}), 1);
  EXPECT_EQ(guitar.Level(0, true, {}), 0);
  EXPECT_NEAR(guitar.Level(1, true, {}), 0.5, 0.001);
  // An axis found at its end reads as fully pressed at first. If it is still there a second later,
  // that end is taken for its rest position and reads 0.
  EXPECT_EQ(disguised.Level(-32768, false, {}), 1);
  EXPECT_EQ(disguised.Level(-32768, false, TimePoint(1s)), 0);
}

TEST(MicrophonePeak, FollowsTheChannelAndTheGain) {
  // Two frames of left and right. The left channel is silent; a channel number past the last uses
  // the right one, 16384 / 32768 = 0.5; with no channel chosen both are averaged to 0.25. A gain
  // of -20 dB multiplies by 0.1, and +20 dB would give 2.5, which is capped at 1.
  const std::int16_t stereo[] = {0, 100, 0, -16384};
  EXPECT_EQ(PeakLevel(stereo, 2, {.channel = 1}), 0);
  EXPECT_EQ(PeakLevel(stereo, 2, {.channel = 8}), 0.5f);
  EXPECT_EQ(PeakLevel(stereo, 2, {}), 0.25f);
  EXPECT_FLOAT_EQ(PeakLevel(stereo, 2, {.gain = -20}), 0.025f);
  EXPECT_EQ(PeakLevel(stereo, 2, {.gain = 20}), 1);
}

TEST(Names, FollowThePadAndTheLanguage) {
  EXPECT_EQ(PadButtonName(SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_TYPE_PS5).label, "Create");
  EXPECT_EQ(PadButtonName(SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_TYPE_PS3).icon, Icon::Cross);
  EXPECT_EQ(PadButtonName(kRightTriggerSource, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR).label, "ZR");
  // A number without a name gives a dash, so the page has something to draw.
  EXPECT_EQ(PadButtonName(27, SDL_GAMEPAD_TYPE_STANDARD).label, "—");
  EXPECT_STREQ(FindInputName(DrumInputNames(Language::Italian), Control::LeftShoulder)->name, "Pedale della cassa");
  EXPECT_STREQ(FindInputName(GuitarInputNames(Language::Automatic), Control::Y)->name, "Yellow fret");
}

}  // namespace
}  // namespace launcher
