/*
 * Runs the game program with its trace and verification flags and searches its log for their
 * reports. One test names the frames on the command line and reads the log after the program has
 * ended; the other leaves the frames open, presses keys while the program runs and waits for each
 * report. Both finish with the same check of the verification's totals, so a change in the
 * report's wording affects both.
 */
#include <gmock/gmock.h>

#include <regex>

#include "tests/support/game/game_program.h"

namespace {

using test::GameInstallation;
using testing::HasSubstr;

// Whether a verification's report says that every draw of the demo had the state that was rebuilt for it.
bool EveryDrawMatches(const std::string& log) {
  // Without a report the totals stay empty and the search below fails, so a missing report counts
  // as a mismatch. The 1000 characters bound how far the pattern can reach beyond the report's
  // start.
  const size_t report = log.find("verify: frames ");
  const std::string totals = report == std::string::npos ? "" : log.substr(report, 1000);
  // [^]* may cross line breaks but .* may not, so "(100.0 %)" has to stand on the same line as "31
  // of 31". The demo's 31 draw calls are part of the pattern: another number of draws fails even
  // if all of them match.
  return std::regex_search(totals,
                           std::regex(R"(CPU draw calls 31:[^]* 31 of 31 draw calls fully match .*\(100\.0 %\))"));
}

TEST(Diagnostics, TheFlagsDumpAndVerifyAFrame) {
  const test::GameResult result =
      GameInstallation().Run({"--standin_frames=14", "--lumabridge_trace", "--lumabridge_trace_dump_at=3",
                              "--lumabridge_verify", "--lumabridge_verify_at=4"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* text : {"trace: dumping frames 3..3", "trace frame 3 (", " Swap=0+1i Present=1",
                           " from 0x8260c9d4 < ", "trace: end of dumped frame 3 (",
                           "verify: frames 4..4: ", "(the GPU finished them; ", " calls (0 not fully), "}) {
    EXPECT_THAT(result.log, HasSubstr(text));
  }
  EXPECT_TRUE(EveryDrawMatches(result.log)) << result.log;
}

TEST(Diagnostics, TheKeysDoTheSame) {
  const GameInstallation game;
  auto running = game.Start({"--lumabridge_trace", "--lumabridge_verify"});
  // An assertion, since keys pressed before the first frame would tell nothing about the reports.
  ASSERT_TRUE(running.WaitForLog("The first frame is done"));
  running.PressKey("F9");
  EXPECT_TRUE(running.WaitForLog("trace: end of dumped frame"));
  running.PressKey("F10");
  // The log is read for the totals right after this line appears, so they have to be written
  // before it.
  EXPECT_TRUE(running.WaitForLog("verify: shaders with memexport:"));
  EXPECT_TRUE(EveryDrawMatches(running.Log())) << running.Log();
  EXPECT_EQ(running.CloseWindow().exitCode, 0);
}

}  // namespace
