#include "tests/support/failure_sweep.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/file_fault.h"

namespace test {
namespace {

void Sweep(Fault fault, const std::function<void(FaultyRun& run)>& round) {
  const char* failing = fault == Fault::FileOperation ? "file operation " : "flush of the move written through ";
  for (int operation = 1; !::testing::Test::HasFailure(); ++operation) {
    SCOPED_TRACE(::testing::Message() << failing << operation << " fails");
    FaultyRun run(operation, fault);
    round(run);
    if (!run.Faulted()) {
      EXPECT_GT(operation, 1) << "the work made no such operation through platform/";
      return;
    }
  }
}

}  // namespace

void FaultyRun::operator()(const std::function<void()>& work) {
  std::optional<platform::FileFault> operationFault;
  std::optional<platform::MoveFlushFault> flushFault;
  if (fault_ == Fault::FileOperation) {
    operationFault.emplace(operation_);
  } else {
    flushFault.emplace(operation_);
  }
  work();
  faulted_ = operationFault ? operationFault->Happened() : flushFault->Happened();
}

void SweepFileFailures(const std::function<void(FaultyRun& run)>& round) { Sweep(Fault::FileOperation, round); }

void SweepMoveFlushFailures(const std::function<void(FaultyRun& run)>& round) { Sweep(Fault::MoveFlush, round); }

}  // namespace test
