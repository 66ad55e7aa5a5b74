#include "tests/support/stopped_job.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/file_fault.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/system.h"
#include "tests/support/files.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// What the test tells its child.
constexpr const char* kFolderVariable = "SL2_STOPPED_JOB_FOLDER";
constexpr const char* kOperationVariable = "SL2_STOPPED_JOB_OPERATION";
// GoogleTest's sharding would leave the child without its test.
constexpr const char* kShardVariables[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};

// The child's exit code once the job has run to its end; a child that never reached the job exits otherwise.
constexpr uint32_t kFinishedExitCode = 76;

[[noreturn]] void RunAsChild(const StoppedJob& job, const fs::path& folder, int operation) {
  platform::StopAtFileOperation(operation);
  job.job(folder);
  platform::EndCurrentProcess(kFinishedExitCode);
}

std::string CurrentTestName() {
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  return fmt::format("{}.{}", test.test_suite_name(), test.name());
}

// The child's exit code.
uint32_t RunChild(const fs::path& folder, int operation) {
  const std::string arguments[] = {"--gtest_filter=" + CurrentTestName(), "--gtest_brief=1",
                                   "--gtest_also_run_disabled_tests"};
  const ScopedEnvironment folderVariable(kFolderVariable, platform::ToUtf8(folder));
  const ScopedEnvironment operationVariable(kOperationVariable, std::to_string(operation));
  const ScopedEnvironment totalShards(kShardVariables[0], std::nullopt);
  const ScopedEnvironment shardIndex(kShardVariables[1], std::nullopt);
  platform::Result<platform::Process> child =
      platform::Process::Start({.program = platform::ExecutablePath(),
                                .commandLine = platform::JoinArguments(arguments),
                                .lifetime = platform::Lifetime::Tied});
  if (!child) {
    ADD_FAILURE() << "the test program could not start again: " << child.GetStatus().Message();
    return 0;
  }
  return child->Wait();
}

}  // namespace

void SweepStoppedJob(const StoppedJob& job) {
  if (const std::optional<std::string> folder = platform::GetEnvironment(kFolderVariable)) {
    RunAsChild(job, platform::ToPath(*folder), std::atoi(platform::GetEnvironment(kOperationVariable)->c_str()));
  }
  for (int operation = 1; !::testing::Test::HasFailure(); ++operation) {
    SCOPED_TRACE(::testing::Message() << "the job stopped at file operation " << operation);
    const TempFolder folder;
    job.layOut(folder.Path());
    const uint32_t exitCode = RunChild(folder.Path(), operation);
    const bool finished = exitCode == kFinishedExitCode;
    if (!finished && exitCode != platform::kStoppedExitCode) {
      ADD_FAILURE() << "the job ended with exit code " << exitCode << " before its stop";
      return;
    }
    job.nextStart(folder.Path(), operation, finished);
    if (finished) {
      EXPECT_GT(operation, 1) << "the job made no file operation through platform/";
      return;
    }
  }
}

}  // namespace test
