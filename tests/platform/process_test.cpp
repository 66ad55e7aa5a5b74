/*
 * Starts real child processes from a copy of the test child and checks arguments, exit codes and
 * lifetimes, then the splitting and joining of command lines. Child and test talk through files in
 * the temporary folder, which is the child's working folder: the child writes its answers there,
 * and the test writes "go" to let it finish.
 */
#include "platform/process.h"

#include <gmock/gmock.h>

#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Copy(WithSuffix(test::BuildFolder() / "tests/platform/child/test_child", kProgramSuffix), program_));
  }

  Result<Process> Start(std::vector<std::string> arguments, Lifetime lifetime = Lifetime::Independent) {
    return Process::Start({program_, JoinArguments(arguments), folder_.Path(), lifetime});
  }
  bool Appears(std::string_view name) {
    return test::WaitUntil([&] { return Exists(folder_ / name); });
  }

  test::TempFolder folder_;
  // The space in the name makes each start depend on the program's path being quoted. It is built
  // from folder_, which therefore has to be declared first.
  std::filesystem::path program_ = WithSuffix(folder_ / "the child", kProgramSuffix);
};

TEST_F(ProcessTest, ChildGetsItsArgumentsIntactAndGivesItsExitCode) {
  const std::vector<std::string> arguments = {"--echo",   "plain",         "",          "two words",
                                              "a\"b",     R"(C:\my dir\)", R"(\\"x\")", "--root=/a b/\"c\"",
                                              "путь\t曲", "$(x) *"};
  std::string expected;
  for (const std::string& argument : arguments) expected += argument + '\n';

  Result<Process> child = Start(arguments);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 7u);
  EXPECT_EQ(test::ReadFile(folder_ / "echo"), expected);
}

// It counts as the code of a normal end, unless the caller names another.
TEST_F(ProcessTest, AnExitCodeThatCanNotBeReadCountsAsZero) {
  const ExitCodeFault fault;
  EXPECT_EQ(Start({"--echo"})->Wait(), 0u);
  EXPECT_EQ(Start({"--echo"})->Wait(1h), 0u);
  // The child exits with 7, so both 0 and this 1 come from the fallback.
  EXPECT_EQ(Start({"--echo"})->Wait(1h, 1), 1u);
}

TEST_F(ProcessTest, MissingProgramIsNotFound) {
  EXPECT_TRUE(Process::Start({folder_ / "nothing.exe"}).GetStatus().NotFound());
}

TEST_F(ProcessTest, TiedChildDiesWithItsParentAndDetachedOneSurvives) {
  Result<Process> parent = Start({"parent"});
  ASSERT_TRUE(parent);
  ASSERT_TRUE(Appears("tied.ready") && Appears("detached.ready"));
  EXPECT_EQ(parent->Wait(0ms), std::nullopt);

  parent->Terminate();
  EXPECT_NE(parent->Wait(), 0u);
  // Written only once the parent is dead: earlier, the tied child could answer before it was
  // ended.
  test::WriteFile(folder_ / "go", "");
  EXPECT_TRUE(Appears("detached.done"));
  // A living child would have answered by the time a new one has started and answered.
  EXPECT_EQ(Start({"serve", "witness"})->Wait(), 0u);
  EXPECT_FALSE(Exists(folder_ / "tied.done"));
}

TEST(CommandLine, SplitsByTheWindowsRules) {
  EXPECT_THAT(SplitArguments(R"( "a b c"  d	e)"), ElementsAre("a b c", "d", "e"));
  // Backslashes that no quote follows stay as they are, and quotes inside a word only protect the
  // space.
  EXPECT_THAT(SplitArguments(R"( a\\\b d"e f"g h)"), ElementsAre(R"(a\\\b)", "de fg", "h"));
  // Three backslashes before a quote give one backslash and a literal quote.
  EXPECT_THAT(SplitArguments(R"( a\\\"b c)"), ElementsAre(R"(a\"b)", "c"));
  // Four give two, and the quote then opens a quoted part. An empty pair is an argument of its
  // own, and an unclosed quote runs to the end.
  EXPECT_THAT(SplitArguments(R"( a\\\\"b c" "" "open)"), ElementsAre(R"(a\\b c)", "", "open"));
}

TEST(CommandLine, QuotedSwitchStillBeginsWithItsName) {
  const std::string arguments[] = {"--launcher_url=a b"};
  EXPECT_EQ(JoinArguments(arguments), R"( --launcher_url="a b")");
}

}  // namespace
}  // namespace platform
