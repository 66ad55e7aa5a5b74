/*
 * Checks what the patches do to sound: the filter before pitch detection, the microphone's
 * requests and monitor, and the choice of guitar effect. Tests write samples, flags or button
 * states into guest memory, call the game's function and read the result back from the same
 * objects. The filter and the D-pad remember earlier calls, so the order of calls within a test
 * matters.
 */
#include <numbers>

#include "tests/src/patches/patched_game.h"

namespace {

using namespace guest::game;
using test::PatchedGame;
using testing::ElementsAre;

constexpr double kPi = std::numbers::pi;

// The expected peak comes from the formula for a digital Butterworth filter, with the frequency
// warped by the tangent and the cutoff at 2700 Hz. The power of 8 is twice the order. At 2710 Hz,
// 30000 shrinks to about 21050, near the usual 1 / sqrt(2) at the cutoff.
TEST(PitchPrefilter, RespondsAsAFourthOrderButterworthAndLeavesTheRecordingAlone) {
  constexpr uint32_t kSamples = 4800;
  constexpr double kAmplitude = 30000;
  PatchedGame game;
  const Object samples = game.world.Allocate(2 * kSamples);
  // In 4800 samples, a tenth of a second, each of these makes a whole number of cycles, 23 for 230
  // Hz, so feeding the same buffer twice leaves no jump. The samples fall on at least 1600
  // different phases, which puts the largest close to the true peak.
  for (const double frequency : {230, 1010, 2710, 4010, 8010}) {
    const auto recorded = [&](uint32_t index) {
      return static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * kPi * frequency * index / 48000)));
    };
    for (uint32_t index = 0; index < kSamples; ++index) samples[Field<int16_t>{2 * index}] = recorded(index);
    // The second buffer continues the first, so the filter has settled.
    const Object detector = game.world.Allocate();
    for (int buffer = 0; buffer < 2; ++buffer) game.cpu.Call(detector::kFeed, {detector, samples, kSamples});

    const double warped = std::tan(kPi * frequency / 48000) / std::tan(kPi * 2700 / 48000);
    EXPECT_NEAR(detector[detector::kPeak], kAmplitude / std::sqrt(1 + std::pow(warped, 8)), 3) << frequency;
    // The game's own buffer must still hold the raw recording, so the filter may not leave its
    // output there.
    EXPECT_EQ(samples[Field<int16_t>{2 * 77}], recorded(77));
  }
}

TEST(PitchPrefilter, ClampsItsOvershootAndStopsAtItsLimit) {
  PatchedGame game;
  const Object samples = game.world.Allocate(2 * 8193);
  const auto peakOf = [&](uint32_t count) {
    const Object detector = game.world.Allocate();
    game.cpu.Call(detector::kFeed, {detector, samples, count});
    return detector[detector::kPeak].get();
  };
  samples[Field<int16_t>{2 * 8192}] = 9000;
  // One sample past 8192 the buffer goes through unfiltered. A low-pass filter would have
  // flattened this lone spike, so a peak of exactly 9000 shows that it did not run.
  EXPECT_EQ(peakOf(8193), 9000);
  for (uint32_t index = 0; index < 100; ++index) samples[Field<int16_t>{2 * index}] = INT16_MAX;
  // A sudden step to full scale makes the filter overshoot, and the result has to stop at 32767
  // instead of wrapping round to a negative sample.
  EXPECT_EQ(peakOf(100), INT16_MAX);
}

TEST(UsbMicrophone, KeepsHearingOnlyWithItsEventsCleared) {
  for (const bool cleared : {true, false}) {
    PatchedGame game({{"sl2_usb_mic_events", cleared ? "true" : "false"}});
    const Object overlappedRequest = game.world.Allocate();
    overlappedRequest[usb::kOverlapped] = game.world.Allocate().address;
    overlappedRequest.Follow(usb::kOverlapped)[usb::kEventHandle] = 0xF8000010;
    // Covers a request with an overlapped structure and event handle of its own beside the world's
    // usual one. The first call succeeds either way; the second does so only if the events were
    // cleared in between.
    for (const Object request : {game.world.usbRequest, overlappedRequest}) {
      EXPECT_TRUE(game.cpu.Call(usb::kRequestSamples, {0, request}));
      EXPECT_EQ(game.cpu.Call(usb::kRequestSamples, {0, request}), cleared);
    }
  }
}

TEST(MicrophoneMonitor, SilencesThePlaybackWhenTurnedOff) {
  for (const bool on : {true, false}) {
    PatchedGame game({{"sl2_mic_monitor", on ? "true" : "false"}});
    game.world.Start();
    const Object microphone = game.world.microphone;
    EXPECT_EQ(microphone[microphone::kPlayingBack], on);
    EXPECT_EQ(microphone[microphone::kPlaybackMuted], !on);
    EXPECT_EQ(microphone.Follow(microphone::kPlaybackVoice)[microphone::kVoiceLevel], on ? 1 : 0);
    // The level left in f1 is 1 in both cases, so silencing the voice must not show in the
    // register.
    EXPECT_EQ(game.cpu.ctx.f1.f64, 1);
  }
}

class GuitarEffect : public testing::Test {
 protected:
  static constexpr uint32_t kRight = 0x2000, kLeft = 0x8000;

  // The effect after each state of the buttons.
  static std::vector<int> After(PatchedGame& game, int switchPosition, std::initializer_list<uint32_t> buttons) {
    const Object guitar = game.cpu.At(pad::kTable);
    guitar[pad::kEffectsSwitch] = switchPosition;
    std::vector<int> effects;
    for (const uint32_t held : buttons) {
      guitar[pad::kButtons] = held;
      effects.push_back(game.cpu.Call(pad::kGetGuitarEffect, {0, World::kGuitarIdentity}));
    }
    return effects;
  }
};

TEST_F(GuitarEffect, FollowsTheDpadsPressesUntilTheSwitchMoves) {
  PatchedGame game;
  // A press of left steps back and right steps on, round five effects: -1 goes to 3, and 4 goes to
  // 0. Holding or releasing changes nothing, and with both pressed right wins, so 3 becomes 4.
  EXPECT_THAT(After(game, -1, {0, kLeft, kLeft, 0, kLeft | kRight, 0, kRight}), ElementsAre(-1, 3, 3, 3, 4, 4, 0));
  // Moving the switch drops the D-pad's choice, and the next press counts from the switch's new
  // position.
  EXPECT_THAT(After(game, 2, {0, kRight, 0}), ElementsAre(2, 3, 3));
  EXPECT_THAT(After(game, 0, {0, kLeft}), ElementsAre(0, 4));
  EXPECT_EQ(game.log.Count("[guitar_fx] pad 0: no effects switch the game reads (sl2_guitar_fx = switch, D-pad on)"),
            1);
  // Effect 3 was chosen twice, once before and once after the switch moved; the repeated queries
  // in between add no lines.
  EXPECT_EQ(game.log.Count("[guitar_fx] pad 0: chorus (D-pad)"), 2);
  EXPECT_EQ(game.cpu.Call(pad::kGetGuitarEffect, {0, 0x9999}), -1);
}

TEST_F(GuitarEffect, TheFlagTakesTheSwitchsPlace) {
  PatchedGame game({{"sl2_guitar_fx", "delay"}, {"sl2_guitar_fx_dpad", "false"}});
  EXPECT_THAT(After(game, 0, {0, kRight}), ElementsAre(2, 2));
}

}  // namespace
