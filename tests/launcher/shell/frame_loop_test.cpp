/*
 * Feeds arguments, window sizes and hand-made SDL events straight to the functions behind the
 * launcher's start and its frame loop, with no launcher running. The pacer tests replay what a
 * pass of the loop does: events go to Observe, and EndOfEvents is told whether any of them
 * counted.
 */
#include <SDL3/SDL_events.h>
#include <gmock/gmock.h>

#include "launcher/shell/arguments.h"
#include "launcher/shell/frame_pacer.h"
#include "launcher/shell/main_window.h"
#include "tests/support/launcher/launcher_log.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

TEST(Arguments, AreForwardedAsTyped) {
  // The launcher's own switch goes with its whole quoted value, blanks between arguments shrink to
  // one, and blanks inside quotes stay. Each argument that is passed on keeps one blank before it.
  EXPECT_EQ(ForwardedArguments(" --launcher_first_run\t--root=\"a  b\" --launcher_x=\"c d\"  -v --launch",
                               {kOwnSwitchPrefix}),
            " --root=\"a  b\" -v --launch");
  EXPECT_EQ(ForwardedArguments("  ", {kOwnSwitchPrefix}), "");

  EXPECT_EQ(SwitchValue(" --a=\"x y\" --b=z w", "--a="), "x y");
  EXPECT_EQ(SwitchValue(" --a=\"x y\" --b=z w", "--b="), "z");
  EXPECT_EQ(SwitchValue(" --a=\"open ended", "--a="), "open ended");
  EXPECT_EQ(SwitchValue(" --a=", "--a="), "");
  EXPECT_EQ(SwitchValue(" --a=1", "--b="), "");
}

TEST(WindowPlacement, FitsTheWorkArea) {
  const struct {
    platform::WorkArea work;
    Size saved, size, minimum;
    bool fullscreen;
  } kCases[] = {
      {{0, 0, 1920, 1040, 1}, {}, {1280, 760}, {1000, 600}, false},
      {{0, 0, 1920, 1040, 1.5f}, {}, {1611, 956}, {1500, 900}, false},
      {{0, 0, 1280, 680, 1}, {1400, 0}, {1053, 625}, {1000, 600}, false},
      {{-1920, 40, 1920, 1040, 1}, {1400, 300}, {1400, 600}, {1000, 600}, false},
      {{0, 0, 800, 560, 1}, {}, {800, 560}, {800, 560}, true},
  };
  for (const auto& [work, saved, size, minimum, fullscreen] : kCases) {
    const WindowPlacement place = PlaceWindow(work, saved);
    EXPECT_EQ(std::tie(place.size, place.minimum, place.fullscreen), std::tie(size, minimum, fullscreen)) << size.width;
    EXPECT_NEAR(place.x + size.width / 2, work.x + work.width / 2, 1);
    EXPECT_NEAR(place.y + size.height / 2, work.y + work.height / 2, 1);
  }
  EXPECT_FLOAT_EQ(UiScaleFor({2400, 1520}), 2);
  EXPECT_FLOAT_EQ(UiScaleFor({1000, 700}), 0.825f);
  EXPECT_FLOAT_EQ(UiScaleFor({300, 200}), 0.5f);
}

TEST(FramePacer, ARestingStickIsNoActivity) {
  FramePacer pacer;
  std::vector<bool> counted;
  // Only a crossing of 8000 either way counts, in or out. 12000 stays beyond it after 9000 and is
  // no news, 4000 is the release, -8000 is still at rest and -8001 is a new push.
  for (const int value : {5000, 9000, 12000, 4000, -8000, -8001}) {
    counted.push_back(pacer.Observe(
        {.gaxis = {.type = SDL_EVENT_GAMEPAD_AXIS_MOTION, .which = 1, .value = static_cast<Sint16>(value)}}));
    EXPECT_FALSE(pacer.Observe({.type = SDL_EVENT_GAMEPAD_UPDATE_COMPLETE}));
  }
  EXPECT_THAT(counted, testing::ElementsAre(false, true, false, true, false, true));

  // Thirty quiet passes are not yet enough, the 31st settles the pacer, and a single busy one
  // unsettles it.
  for (int frame = 0; frame < 30; ++frame) pacer.EndOfEvents(false);
  EXPECT_FALSE(pacer.Settled());
  pacer.EndOfEvents(false);
  EXPECT_TRUE(pacer.Settled());
  pacer.EndOfEvents(true);
  EXPECT_FALSE(pacer.Settled());
}

TEST(FramePacer, SaysWhyItDrawsAllTheTime) {
  const test::LauncherLog log;
  FramePacer pacer;
  auto now = FramePacer::Clock::now();
  // Rounds on a made-up clock. Frames of 250 ms end theirs without a line; at 20 ms, 500 frames
  // fill the 10.0 s. The count x1 shows that the first round's key is not carried into the second.
  for (const auto frameTime : {250ms, 20ms}) {
    pacer.Observe({.type = SDL_EVENT_KEY_DOWN});
    while (!pacer.FrameDrawn(now += frameTime)) {
    }
    pacer.Report("a notice", false);
  }
  EXPECT_THAT(log.Lines(),
              testing::ElementsAre("drawing all the time: 500 frames in 10.0 s; busy: a notice; a controller "
                                   "held: no; events (SDL type x count): 0x300 x1"));
}

}  // namespace
}  // namespace launcher
