/*
 * Tests the base helpers: whole files, checksums, byte reading, text, file names and background
 * tasks. The file tests give a body to a sweep helper, wrap the tested operation in run, and then
 * compare its status with what run reports and the folder with the expected tree.
 */
#include <gmock/gmock.h>

#include "base/byte_reader.h"
#include "base/crc32.h"
#include "base/safe_names.h"
#include "base/task.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/files.h"
#include "tests/support/stopped_job.h"
#include "tests/support/wait.h"

namespace base {
namespace {

using ::testing::ElementsAre;

TEST(WholeFile, KeepsTheOldContentsWhicheverOperationFails) {
  test::SweepFileFailures([](test::FaultyRun& run) {
    const test::TempFolder folder;
    test::WriteFile(folder / "save", "old");
    platform::Status status;
    run([&] { status = WriteWholeFile(folder / "save", "new"); });
    // The status must match the fault in both directions: no failure is swallowed and none is made
    // up.
    EXPECT_EQ(!status, run.Faulted());
    // The whole folder is compared, so a temporary file left behind fails the test too.
    EXPECT_EQ(test::ReadTree(folder.Path()), (test::Tree{{"save", status ? "new" : "old"}}));
  });
}

// The move has put the new contents in place by then, but they may not be on the disk: the caller keeps its journal.
TEST(WholeFile, ReportsAMoveThatCannotBePutOnTheDisk) {
  test::SweepMoveFlushFailures([](test::FaultyRun& run) {
    const test::TempFolder folder;
    test::WriteFile(folder / "save", "old");
    platform::Status status;
    run([&] { status = WriteWholeFile(folder / "save", "new"); });
    EXPECT_EQ(!status, run.Faulted());
    EXPECT_EQ(test::ReadTree(folder.Path()), (test::Tree{{"save", "new"}}));
  });
}

TEST(WholeFile, AStoppedWriteLeavesTheOldContentsOrTheNew) {
  test::SweepStoppedJob({
      .layOut = [](const std::filesystem::path& folder) { test::WriteFile(folder / "save", "old"); },
      .job = [](const std::filesystem::path& folder) { std::ignore = WriteWholeFile(folder / "save", "new"); },
      .nextStart =
          [](const std::filesystem::path& folder, int, bool finished) {
            // After a stop just the save itself is checked, as other files may remain beside it. A
            // finished job must leave nothing but the save.
            const std::string save = test::ReadFile(folder / "save");
            EXPECT_TRUE(save == "old" || save == "new") << save;
            if (finished) {
              EXPECT_EQ(test::ReadTree(folder), (test::Tree{{"save", "new"}}));
            }
          },
  });
}

TEST(WholeFile, AFailedReadIsNeitherEmptyNorMissing) {
  const test::TempFolder folder;
  test::WriteFile(folder / "save", "contents");
  test::SweepFileFailures([&](test::FaultyRun& run) {
    run([&] {
      const platform::Result<std::string> text = ReadWholeText(folder / "save");
      // Empty text fails the first branch and a status of not found fails the second.
      EXPECT_TRUE(text ? *text == "contents" : !text.GetStatus().NotFound());
    });
  });
}

TEST(Crc32, MatchesPublishedValuesHoweverTheBytesAreSplit) {
  EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926u);
  const ByteSpan fox = AsBytes("The quick brown fox jumps over the lazy dog");
  // The second argument carries on from the checksum of the first part. The cuts at 0 and at the
  // full length cover an empty part on either side.
  for (size_t cut = 0; cut <= fox.size(); ++cut) EXPECT_EQ(Crc32(fox.subspan(cut), Crc32(fox.first(cut))), 0x414FA339u);
}

TEST(ByteReader, ReadsBothOrdersAndStaysFailedAfterTheEnd) {
  const Bytes bytes = {1, 2, 3, 4, 5, 6, 7};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.Big<uint32_t>(), 0x01020304u);
  EXPECT_EQ(reader.Little<uint16_t>(), 0x0605);
  // 2^63 items of 2 bytes make 2^64, which wraps to 0 in 64 bits and would seem to fit. Asking
  // doesn't put the reader in its failed state.
  EXPECT_FALSE(reader.Holds(UINT64_MAX / 2 + 1, 2));
  EXPECT_TRUE(reader.Ok());
  // Six of the seven bytes are used, so two more can't be read and the result is 0.
  EXPECT_EQ(reader.Big<uint16_t>(), 0);
  // The first byte is 1, so getting 0 shows that seeking back doesn't clear the failure.
  EXPECT_EQ(reader.Seek(0).Big<uint8_t>(), 0);
  EXPECT_FALSE(reader.Ok());
}

TEST(Utf8, CutsBetweenCharacters) {
  const std::string_view text = "aé曲🎸";
  EXPECT_EQ(Utf8Length(text), 4u);
  EXPECT_EQ(Utf8Prefix(text, 3), "aé曲");
  EXPECT_EQ(Utf8Prefix(text, 4), text);
  // The limit here is in bytes: "a" and "é" take 3, and the next character needs 3 more, which
  // would make 6.
  EXPECT_EQ(Utf8Truncate(text, 5), "aé");
}

TEST(Utf8, ConvertsAndReplacesWhatIsMalformed) {
  EXPECT_EQ(Utf8FromUtf16(u"aé曲🎸\xD800z"), "aé曲🎸\uFFFDz");
  std::u32string decoded;
  // The loop ends only if TakeCodePoint removes something from malformed text as well. The four
  // bad bytes give one replacement character each.
  for (std::string_view text = "é🎸\xC0\x80z\xE6\x9B"; !text.empty();) decoded += TakeCodePoint(text);
  EXPECT_EQ(decoded, U"é🎸\uFFFD\uFFFDz\uFFFD\uFFFD");
}

TEST(Text, SplitsAndTrims) {
  EXPECT_THAT(Split(",a,", ','), ElementsAre("", "a", ""));
  // A carriage return goes with its line feed, a blank line is kept, and the final line break adds
  // no empty line.
  EXPECT_THAT(SplitLines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
  EXPECT_EQ(Trim("\t a b\r\n"), "a b");
  EXPECT_EQ(Trim("  "), "");
}

TEST(SafeNames, RefusesWhatWindowsWouldReadAsSomethingElse) {
  // Windows drops dots and spaces at the end of a name, reads a colon as a drive or stream, and
  // knows device names in any letter case and with an extension.
  for (const char* name : {"", ".", "..", "a.", "a ", "a/b", "a\\b", "a:b", "a\n", "CON", "nul .txt", "Com1.tar.gz"}) {
    EXPECT_FALSE(WindowsAcceptsName(name)) << name;
  }
  for (const char* name : {"console", "com0", "com10", "lpt", ".hidden", "曲 1.ogg"}) {
    EXPECT_TRUE(WindowsAcceptsName(name)) << name;
  }
}

TEST(SafeNames, RefusesPathsThatLeaveTheirFolder) {
  // A path with ".." is refused even where it would end up inside, as "a\..\b" does. In "a/.. /b"
  // the space hides a step up, since Windows drops it.
  for (const char* path : {"/etc", "\\\\host\\x", "C:x", "..", "a/../../b", "a\\..\\b", "a/.. /b"}) {
    EXPECT_FALSE(StaysInsideFolder(path)) << path;
  }
  for (const char* path : {"gen/main.ark", "./a", "a..b/..c"}) EXPECT_TRUE(StaysInsideFolder(path)) << path;
}

TEST(Task, GivesItsResultOnceAndNeverWaits) {
  // Declared before the task, the gate is destroyed after it, so the job never waits on a dead
  // gate.
  test::Gate release;
  Task<int> task;
  task.Start([&](int value) { return release.Wait(), value; }, 42);
  // The job is still held at the gate, so a Poll that waited would hang here.
  EXPECT_EQ(task.Poll(), std::nullopt);
  release.Open();
  task.Wait();
  EXPECT_EQ(task.Poll(), 42);
  EXPECT_FALSE(task.Running());
}

TEST(Task, ReportsAnException) {
  Task<int> task;
  task.Start([]() -> int { throw std::runtime_error("broken"); });
  task.Wait();
  std::string failure;
  // An empty result alone could also mean that the job is still running; the handler's message
  // tells the two apart.
  EXPECT_EQ(task.Poll([&](const char* what) { failure = what; }), std::nullopt);
  EXPECT_EQ(failure, "broken");
  EXPECT_FALSE(task.Running());
}

}  // namespace
}  // namespace base
