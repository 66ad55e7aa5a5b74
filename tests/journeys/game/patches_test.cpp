/*
 * Runs the game once with many settings changed on the command line and checks that each expected
 * message stands on exactly one line of the log. A message that is missing fails the test, and so
 * does one that is repeated in a later frame.
 */
#include <gmock/gmock.h>

#include "base/text.h"
#include "tests/support/game/game_program.h"

namespace {

TEST(GamePatches, EachSaysOnceWhatItDoes) {
  // Some expected texts are derived from these values: a highway length of 150 is reported as
  // 1.50, and 2560 / 1080 = 2.3704 divided by 16 / 9 = 1.7778 gives the aspect factor 1.3333.
  const test::GameResult result = test::GameInstallation().Run(
      {"--standin_frames=130", "--vsync=false", "--sl2_hit_window=yarg", "--sl2_autoplay=others",
       "--sl2_skip_intro=true", "--sl2_fx_grain=false", "--sl2_highway_length=150", "--sl2_guitar_fx=wah",
       "--sl2_ultrawide=true", "--window_width=2560", "--window_height=1080"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* text : {
           "[boot] the main loop started as the game's exception filter would (App at 0x82B10000)",
           "[gameplay] strum limit 52 ms (console); hit window yarg (70 ms early, 70 late)",
           "[autoplay] every player but the first",
           "[autoplay] player 2 (an instrument): plays by itself",
           "[intro] the intro cinematic skipped (sl2_skip_intro)",
           "[screen fx] off: grain, low frame rate",
           "length 1.50 (asked 1.50)",
           "(sl2_guitar_fx = wah, D-pad on)",
           "[ultrawide] output 2560x1080: aspect factor 1.3333",
           "The title ends after 130 frames",
       }) {
    // Times(1) counts matching lines, not occurrences, which is why the log is split first.
    EXPECT_THAT(base::SplitLines(result.log), testing::Contains(testing::HasSubstr(text)).Times(1));
  }
}

}  // namespace
