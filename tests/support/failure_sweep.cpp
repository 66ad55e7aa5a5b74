/*
 * Runs a test round again and again, with the fault one operation further on each time, until a
 * round ends without meeting it. Sweep makes a new FaultyRun for each round; the round passes it
 * the code under test, and Faulted() then tells Sweep whether to go on.
 */
#include "tests/support/failure_sweep.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/file_fault.h"

namespace test {
namespace {

// Indexed by the value of Fault, so the order must follow its enumerators.
constexpr const char* kFailing[] = {"file operation ", "flush of the move written through ", "flush of SyncFolder "};

void Sweep(Fault fault, const std::function<void(FaultyRun& run)>& round) {
  const char* failing = kFailing[static_cast<int>(fault)];
  for (int operation = 1; !::testing::Test::HasFailure(); ++operation) {
    SCOPED_TRACE(::testing::Message() << failing << operation << " fails");
    FaultyRun run(operation, fault);
    round(run);
    // A round that never calls `run` looks the same as one past the last operation.
    if (!run.Faulted()) {
      EXPECT_GT(operation, 1) << "the work made no such operation through platform/";
      return;
    }
  }
}

}  // namespace

void FaultyRun::operator()(const std::function<void()>& work) {
  std::optional<platform::FileFault> operationFault;
  std::optional<platform::MoveFlushFault> moveFlushFault;
  std::optional<platform::FolderFlushFault> folderFlushFault;
  switch (fault_) {
    case Fault::FileOperation: operationFault.emplace(operation_); break;
    case Fault::MoveFlush: moveFlushFault.emplace(operation_); break;
    case Fault::FolderFlush: folderFlushFault.emplace(operation_); break;
  }
  // The fault lives only within this call, so the round's own checks afterwards are not hit.
  work();
  faulted_ = operationFault   ? operationFault->Happened()
             : moveFlushFault ? moveFlushFault->Happened()
                              : folderFlushFault->Happened();
}

void SweepFileFailures(const std::function<void(FaultyRun& run)>& round) { Sweep(Fault::FileOperation, round); }

void SweepMoveFlushFailures(const std::function<void(FaultyRun& run)>& round) { Sweep(Fault::MoveFlush, round); }

void SweepFolderFlushFailures(const std::function<void(FaultyRun& run)>& round) { Sweep(Fault::FolderFlush, round); }

}  // namespace test
