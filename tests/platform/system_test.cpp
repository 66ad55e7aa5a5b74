/*
 * Checks the smaller system services against values known beforehand: environment, paths, dynamic
 * libraries, local time, sleeping and questions to the user. The environment and the time zone
 * belong to the whole process, so a test that changes them has to put them back for the ones after
 * it.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/support/files.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(System, EnvironmentKeepsUnicodeAndTellsEmptyFromUnset) {
  // The last two differ: a variable set to an empty text, and no variable.
  for (const std::optional<std::string>& value : {std::optional<std::string>("путь 曲"), {""}, {}}) {
    const test::ScopedEnvironment variable("SL2_TEST_VALUE", value);
    EXPECT_EQ(GetEnvironment("SL2_TEST_VALUE"), value);
  }
}

TEST(System, KnowsItsProgramAndTheUsersFolders) {
  EXPECT_EQ(ExecutablePath().stem(), "platform_test");
  EXPECT_TRUE(KnownFolderPath(KnownFolder::RoamingData).is_absolute());
  EXPECT_TRUE(KnownFolderPath(KnownFolder::Documents).is_absolute());
}

TEST(System, CallsIntoADynamicLibrary) {
  const Result<DynamicLibrary> library = DynamicLibrary::Open(kWindows ? "kernel32.dll" : "libc.so.6");
  ASSERT_TRUE(library);
  // The function found must really be callable, so its answer is compared with the process id
  // known here.
  EXPECT_EQ(library->Find<uint32_t (*)()>(kWindows ? "GetCurrentProcessId" : "getpid")(), CurrentProcessId());
  EXPECT_EQ(library->Find<void (*)()>("NoSuchFunction"), nullptr);
  EXPECT_TRUE(DynamicLibrary::Open("no-such-library.dll").GetStatus().NotFound());
}

TEST(System, LocalTimeFollowsTheZone) {
  constexpr int64_t kNoonUtcOnNewYearsEve = 1'704'024'000;
  SetTimeZone("NZT-13");
  // In this notation a negative offset lies east of UTC: noon plus 13 hours is 01:00 on the next
  // day.
  EXPECT_EQ(FormatLocalTime(kNoonUtcOnNewYearsEve, "%Y-%m-%d %H:%M"), "2024-01-01 01:00");
  EXPECT_EQ(FromLocalTime(LocalTime(kNoonUtcOnNewYearsEve)), kNoonUtcOnNewYearsEve);
  SetTimeZone(nullptr);
}

TEST(System, PreciseSleepDoesNotWakeEarly) {
  const auto start = std::chrono::steady_clock::now();
  PreciseSleep(20ms);
  // One millisecond of slack below the 20 asked for.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 19ms);
}

TEST(System, WithoutADisplayAQuestionGoesToStandardErrorAndIsAnsweredNo) {
  if (kWindows) GTEST_SKIP() << "a running Windows program can't leave its display";
  const test::ScopedEnvironment x11("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(AskYesNo("Title", "Start anyway?"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Title: Start anyway?\n");
}

}  // namespace
}  // namespace platform
