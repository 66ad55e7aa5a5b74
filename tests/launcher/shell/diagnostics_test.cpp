/*
 * Checks what the launcher leaves behind for diagnosis: numbered logs, dumps and the watchdog's
 * lines. Some tests run the launcher or a child program in a temporary folder and read its files
 * after it has ended. The others hand invented times to WatchdogJudge and PresentWatch, so stalls
 * of many seconds are judged without waiting, and compare the captured log lines.
 */
#include <gmock/gmock.h>

#include <regex>

#include "launcher/shell/log.h"
#include "launcher/shell/watchdog.h"
#include "launcher/ui/present_watch.h"
#include "platform/system.h"
#include "tests/launcher/shell/programs.h"
#include "tests/support/files.h"
#include "tests/support/launcher/launcher_log.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Key;
using testing::StartsWith;

// Dumps are minidumps on Windows, which begin with "MDMP"; elsewhere they are text with addresses
// in brackets.
const char* const kDumpSignature = platform::kWindows ? "MDMP" : "[0x";
// Well away from the clock's zero, so that no time in the tests equals a time_point left at its
// default.
const WatchdogJudge::Clock::time_point kStart{1h};

TEST(LogRotation, KeepsTheNineteenNewestNumbersAndEverythingForeign) {
  const test::TempFolder folder;
  EXPECT_EQ(RotateLogs(folder.Path()), 1u);
  for (const char* name : {"launcher_005.log", "launcher_005_crash.dmp", "launcher_006.log", "launcher_010_stall.dmp",
                           "launcher_1234567890.log", "launcher_abc.log", "launcher_004"}) {
    test::WriteFile(folder / name, "");
  }
  // The highest number is 10, so the next is 11. The ten-digit name, the one with letters and the
  // one without an extension do not count as numbers, and nothing is old enough to go yet.
  EXPECT_EQ(RotateLogs(folder.Path()), 11u);
  EXPECT_EQ(test::ReadTree(folder.Path()).size(), 7u);

  test::WriteFile(folder / "launcher_024.log", "");
  // After 24 comes 25, and 25 - 19 = 6 is the lowest number kept, so both files of 005 go and 006
  // stays. What counts is the number itself, not how many files there are.
  EXPECT_EQ(RotateLogs(folder.Path()), 25u);
  EXPECT_THAT(test::ReadTree(folder.Path()),
              ElementsAre(Key("launcher_004"), Key("launcher_006.log"), Key("launcher_010_stall.dmp"),
                          Key("launcher_024.log"), Key("launcher_1234567890.log"), Key("launcher_abc.log")));
}

TEST(LauncherProgram, LogsItsStart) {
  const test::TempFolder folder;
  // Set before the program starts, because a child process takes over the environment at its
  // creation.
  const test::ScopedEnvironment store("QUORVANT_VESSIKS_DIR", platform::ToUtf8(folder / "store"));
  test::WriteFile(folder / "sl2_options.toml", "launcher_ui_fullscreen = false\n");
  test::WriteFile(folder / "logs/launcher_041.log", "");
  platform::Process process = test::RunIn(folder.Path(), test::kLauncherProgram, " -v");
  const auto log = [&] { return test::ReadFile(folder / "logs/launcher_042.log"); };
  // The page's line is the last of those checked below, so once it is there the program can be
  // ended.
  ASSERT_TRUE(test::WaitUntil([&] { return log().find("page: ") != std::string::npos; })) << log();
  process.Terminate();
  process.Wait();

  // The time and the thread's number differ from run to run and are cut out before comparing.
  const std::regex stamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[t\d+\] )");
  const std::string lines = std::regex_replace(log(), stamp, "");
  EXPECT_THAT(lines, StartsWith("Stagelark 2 Launcher 3.41.0, SL2Vessik"));
  EXPECT_THAT(lines, HasSubstr("\nfolder: " + platform::ToUtf8(folder.Path()) + "\narguments: -v\nGameInput 3: "));
  EXPECT_THAT(lines, HasSubstr("stay XInput's)\nwindow 1280x760 on a "));
  EXPECT_THAT(lines, HasSubstr("\ncontrollers at the start: "));
  EXPECT_THAT(lines, HasSubstr("\npage: Play\n"));
}

TEST(Dumps, ACrashLeavesOne) {
  const test::TempFolder folder;
  EXPECT_NE(test::RunIn(folder.Path(), test::kTestChild, " crash").Wait(), 0u);
  const std::string log = test::ReadFile(folder / "logs/launcher_001.log");
  // Both codes stand for reading invalid memory: the access violation on Windows, and signal 11
  // elsewhere.
  EXPECT_THAT(log,
              HasSubstr(platform::kWindows ? "crashed: exception 0xC0000005 at" : "crashed: exception 0x0000000B at"));
  EXPECT_THAT(log, EndsWith("; writing launcher_001_crash.dmp\n"));
  EXPECT_THAT(test::ReadFile(folder / "logs/launcher_001_crash.dmp"), HasSubstr(kDumpSignature));
}

TEST(Dumps, FollowTheLogIntoTheDocumentsFolder) {
  if (platform::kWindows) GTEST_SKIP() << "the Documents folder can't be moved for one process";
  const test::TempFolder folder, home;
  // HOME leads to a temporary folder, and the configuration variable is cleared so that it can't
  // point to the real user's settings.
  const test::ScopedEnvironment homeVariable("HOME", platform::ToUtf8(home.Path())), config("XDG_CONFIG_HOME", {});
  // A file with the folder's name keeps the log folder from being created, which forces the move
  // to Documents.
  test::WriteFile(folder / "logs", "in the way");
  test::RunIn(folder.Path(), test::kTestChild, " crash").Wait();
  EXPECT_THAT(test::ReadTree(home / "Documents/sl2/logs"),
              ElementsAre(Key("launcher_001.log"), Key("launcher_001_crash.dmp")));
}

TEST(Dumps, AStallLeavesOneAndAnErrorBoxDoesNot) {
  const test::TempFolder folder;
  EXPECT_EQ(test::RunIn(folder.Path(), test::kTestChild, " stall").Wait(), 0u);
  const std::string log = test::ReadFile(folder / "logs/launcher_001.log");
  // The child's error box stays open for 4 s, longer than a stall needs, so the watchdog may speak
  // only after it closed. If "box closed" were missing, find would give npos and the comparison
  // would fail.
  EXPECT_LT(log.find("box closed"), log.find("watchdog"));
  EXPECT_THAT(log, EndsWith("watchdog: launcher_001_stall.dmp written\n"));
  EXPECT_THAT(test::ReadFile(folder / "logs/launcher_001_stall.dmp"), HasSubstr(kDumpSignature));
}

// No log file is open in this process, so no dump can be written.
TEST(WatchdogJudge, ReportsEveryStallAndDumpsTheFirst) {
  const test::LauncherLog log;
  WatchdogJudge judge;
  judge.Judge({.now = kStart});
  // The last heartbeat is 3 s old, which is just enough for a report. The next two calls belong to
  // the same stall and add no line. The heartbeat at 4.5 s ends it, and its length is the time
  // between the two heartbeats.
  judge.Judge({.now = kStart + 3s, .heartbeat = kStart});
  judge.Judge({.now = kStart + 3500ms, .heartbeat = kStart});
  judge.Judge({.now = kStart + 4s, .heartbeat = kStart});
  judge.Judge({.now = kStart + 5s, .heartbeat = kStart + 4500ms});
  // With a modal box open, 55 s without a heartbeat are no stall. The one after it is reported
  // again, but without a second dump.
  judge.Judge({.now = kStart + 60s, .modal = true, .heartbeat = kStart + 5s});
  judge.Judge({.now = kStart + 70s, .heartbeat = kStart + 61s});
  EXPECT_THAT(log.Lines(), ElementsAre("watchdog: the main loop has not come round for 3 s; writing a dump",
                                       "watchdog: the dump (launcher_000_stall.dmp) could not be written",
                                       "watchdog: the main loop came round again, after 4.5 s",
                                       "watchdog: the main loop has not come round for 3 s"));
}

TEST(WatchdogJudge, ReportsAHungWindowAndSlowClosingOnce) {
  const test::LauncherLog log;
  WatchdogJudge judge;
  // The expected times count 5 s from before the first sighting: at 5 s the window has been silent
  // for 10 s and a dump is tried, 6 s adds nothing, and at 7 s it answers after about 12.
  for (const auto after : {0s, 4s, 5s, 6s}) judge.Judge({.now = kStart + after, .windowHung = true});
  judge.Judge({.now = kStart + 7s});
  // Closing began at 10 s, so 19 s is too early, 20 s reaches the limit and 22 s does not repeat
  // it. The old heartbeat brings no stall line while closing.
  for (const auto after : {19s, 20s, 22s})
    judge.Judge({.now = kStart + after, .heartbeat = kStart, .closingSince = kStart + 10s});
  EXPECT_THAT(log.Lines(), ElementsAre(StartsWith("watchdog: the window stopped answering"),
                                       "watchdog: not answering for 10 s; writing launcher_000_hang.dmp",
                                       "watchdog: the dump could not be written",
                                       "watchdog: the window answers again, after about 12.0 s",
                                       "watchdog: still closing after 10 s; writing launcher_000_closing.dmp",
                                       "watchdog: the dump could not be written"));
}

TEST(WatchdogJudge, AnErrorBoxWhileClosingLeavesNoDump) {
  const test::LauncherLog log;
  // Heartbeat and closing are both 60 s old, so the modal flag alone holds the report back.
  WatchdogJudge().Judge({.now = kStart + 60s, .modal = true, .heartbeat = kStart, .closingSince = kStart});
  EXPECT_THAT(log.Lines(), ElementsAre());
}

TEST(PresentWatch, LimitsItsLinesAndRemakes) {
  const test::LauncherLog log;
  d3d::PresentWatch watch;
  // Exactly 100 ms is not yet slow. The 300 ms come too soon after the last line to get one, but
  // are counted: the next line names 2 and the longest, 300 ms.
  watch.LogIfSlow(100ms, kStart);
  watch.LogIfSlow(120ms, kStart);
  watch.LogIfSlow(300ms, kStart + 500ms);
  watch.LogIfSlow(150ms, kStart + 1100ms);
  EXPECT_THAT(log.Lines(), ElementsAre(EndsWith("120 ms (1 over 100 ms since the last line, the longest 120 ms)"),
                                       EndsWith("150 ms (2 over 100 ms since the last line, the longest 300 ms)")));

  // A remake needs at least 500 ms. After one was granted, 5 s is too soon for another however
  // slow it is, and 6 s is enough.
  EXPECT_FALSE(watch.NeedsRemake(499ms, kStart));
  EXPECT_TRUE(watch.NeedsRemake(500ms, kStart));
  EXPECT_FALSE(watch.NeedsRemake(900ms, kStart + 5s));
  EXPECT_TRUE(watch.NeedsRemake(900ms, kStart + 6s));
}

}  // namespace
}  // namespace launcher
