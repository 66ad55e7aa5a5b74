#include "tests/support/stopped_job.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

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
// Set when the child is to run the next start instead of the job.
constexpr const char* kStartVariable = "SL2_STOPPED_JOB_START";
// GoogleTest's sharding would leave the child without its test.
constexpr const char* kShardVariables[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};

// The child's exit code once the job has run to its end; a child that never reached the job exits otherwise.
constexpr uint32_t kFinishedExitCode = 76;
constexpr int kStartAttempts = 10;

using Step = std::function<void(const fs::path& folder)>;

// In a child: runs the job, or the start when the test asked for it, and never returns.
void RunWhenChild(const Step& job, const Step& start) {
  const std::optional<std::string> folder = platform::GetEnvironment(kFolderVariable);
  if (!folder) return;
  platform::StopAtFileOperation(std::atoi(platform::GetEnvironment(kOperationVariable)->c_str()));
  (platform::GetEnvironment(kStartVariable) ? start : job)(platform::ToPath(*folder));
  platform::EndCurrentProcess(kFinishedExitCode);
}

std::string CurrentTestName() {
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  return fmt::format("{}.{}", test.test_suite_name(), test.name());
}

platform::Result<platform::Process> StartChild(const fs::path& folder, int operation, bool start) {
  const std::string arguments[] = {"--gtest_filter=" + CurrentTestName(), "--gtest_brief=1",
                                   "--gtest_also_run_disabled_tests"};
  const ScopedEnvironment folderVariable(kFolderVariable, platform::ToUtf8(folder));
  const ScopedEnvironment operationVariable(kOperationVariable, std::to_string(operation));
  const ScopedEnvironment startVariable(kStartVariable, start ? std::optional<std::string_view>("1") : std::nullopt);
  const ScopedEnvironment totalShards(kShardVariables[0], std::nullopt);
  const ScopedEnvironment shardIndex(kShardVariables[1], std::nullopt);
  const platform::ProcessOptions options = {.program = platform::ExecutablePath(),
                                            .commandLine = platform::JoinArguments(arguments),
                                            .lifetime = platform::Lifetime::Tied};
  // Wine, when the machine is busy, now and then refuses to start a process with an internal error.
  platform::Result<platform::Process> child = platform::Process::Start(options);
  for (int attempt = 1; !child && attempt < kStartAttempts; ++attempt) child = platform::Process::Start(options);
  return child;
}

// The child's exit code.
uint32_t RunChild(const fs::path& folder, int operation, bool start = false) {
  platform::Result<platform::Process> child = StartChild(folder, operation, start);
  if (!child) {
    ADD_FAILURE() << "the test program could not start again: " << child.GetStatus().Message();
    return 0;
  }
  return child->Wait();
}

// Whether the child ran to its end; nothing, after a failure, when it ended otherwise than at its stop.
std::optional<bool> RunChildToItsStop(const fs::path& folder, int operation, bool start = false) {
  const uint32_t exitCode = RunChild(folder, operation, start);
  const bool finished = exitCode == kFinishedExitCode;
  if (!finished && exitCode != platform::kStoppedExitCode) {
    ADD_FAILURE() << "the " << (start ? "start" : "job") << " ended with exit code " << exitCode << " before its stop";
    return std::nullopt;
  }
  if (finished && operation == 1 && !start) ADD_FAILURE() << "the job made no file operation through platform/";
  return finished;
}

// Each round of the job, stopped at 1, 2, 3, …, until the round in which it finishes.
void SweepJob(const StoppedJob& job,
              const std::function<void(const fs::path& folder, int operation, bool finished)>& after) {
  for (int operation = 1; !::testing::Test::HasFailure(); ++operation) {
    SCOPED_TRACE(::testing::Message() << "the job stopped at file operation " << operation);
    const TempFolder folder;
    job.layOut(folder.Path());
    const std::optional<bool> finished = RunChildToItsStop(folder.Path(), operation);
    if (!finished) return;
    if (job.onStop) job.onStop(folder.Path(), operation, *finished);
    after(folder.Path(), operation, *finished);
    if (*finished) return;
  }
}

// The files, and those of them that have more than one name: a stop between a link and a rename leaves the same bytes
// as one before the link, but not the same files. A file that names the round's folder, as a journal names the
// places it works in, names it the same way in every round.
using Left = std::pair<Tree, std::set<std::string>>;

Left WhatIsLeft(const fs::path& folder) {
  Left left = {ReadTree(folder), {}};
  const std::string path = platform::ToUtf8(folder);
  for (auto& [name, contents] : left.first) {
    std::error_code error;
    if (fs::hard_link_count(folder / platform::ToPath(name), error) > 1) left.second.insert(name);
    for (size_t at = contents.find(path); at != std::string::npos; at = contents.find(path, at)) {
      contents.replace(at, path.size(), "<the folder>");
    }
  }
  return left;
}

}  // namespace

void SweepStoppedJob(const StoppedJob& job) {
  RunWhenChild(job.job, {});
  SweepJob(job, job.nextStart);
}

void SweepStoppedStart(const StoppedJob& job, const Step& start) {
  RunWhenChild(job.job, start);
  std::set<Left> swept;
  SweepJob(job, [&](const fs::path& stopped, int jobOperation, bool jobFinished) {
    const Left left = WhatIsLeft(stopped);
    // An operation that changed no file, such as a look or a flush, leaves the start nothing new to be stopped in.
    if (!swept.insert(left).second && !jobFinished) return;
    for (int operation = 1; !::testing::Test::HasFailure(); ++operation) {
      SCOPED_TRACE(::testing::Message() << "the next start stopped at file operation " << operation);
      // The first stop of the start meets the job's own stop; each later one a job stopped there again.
      std::optional<TempFolder> again;
      if (operation > 1) {
        again.emplace();
        job.layOut(again->Path());
        if (RunChildToItsStop(again->Path(), jobOperation) != jobFinished) return;
        if (job.onStop) job.onStop(again->Path(), jobOperation, jobFinished);
        if (WhatIsLeft(again->Path()) != left) {
          ADD_FAILURE() << "the job, stopped at the same operation again, left other files";
          return;
        }
      }
      const fs::path& folder = again ? again->Path() : stopped;
      const std::optional<bool> finished = RunChildToItsStop(folder, operation, true);
      if (!finished) return;
      job.nextStart(folder, jobOperation, jobFinished);
      if (*finished) return;
    }
  });
}

}  // namespace test

namespace test {

ChildStep::ChildStep(const Step& step) {
  if (const std::optional<std::string> folder = platform::GetEnvironment(kFolderVariable)) {
    step(platform::ToPath(*folder));
    platform::EndCurrentProcess(kFinishedExitCode);
  }
}

platform::Process ChildStep::Start(const fs::path& folder) const {
  // Operation 0 stops nowhere.
  platform::Result<platform::Process> child = StartChild(folder, 0, false);
  if (!child) throw std::runtime_error("the test program could not start again: " + child.GetStatus().Message());
  return *std::move(child);
}

}  // namespace test
