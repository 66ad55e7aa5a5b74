#include "tests/support/failure_sweep.h"

#include <gtest/gtest.h>

#include "platform/file_fault.h"

namespace test {

void FaultyRun::operator()(const std::function<void()>& work) {
  const platform::FileFault fault(operation_);
  work();
  faulted_ = fault.Happened();
}

void SweepFileFailures(const std::function<void(FaultyRun& run)>& round) {
  for (int operation = 1; !::testing::Test::HasFailure(); ++operation) {
    SCOPED_TRACE(::testing::Message() << "file operation " << operation << " fails");
    FaultyRun run(operation);
    round(run);
    if (!run.Faulted()) {
      EXPECT_GT(operation, 1) << "the work made no file operation through platform/";
      return;
    }
  }
}

}  // namespace test
