#pragma once

#include <functional>

namespace test {

// What fails in a round: a file operation, the flush of a move with writeThrough once the move took place, or the flush
// of a SyncFolder.
enum class Fault { FileOperation, MoveFlush, FolderFlush };

// One round of a failure sweep.
class FaultyRun {
 public:
  explicit FaultyRun(int operation, Fault fault = Fault::FileOperation) : operation_(operation), fault_(fault) {}

  // Runs the code under test with this round's file operation, or move, failing.
  void operator()(const std::function<void()>& work);
  // False in the last round, where the work ends before it reaches the failing operation.
  bool Faulted() const { return faulted_; }
  Fault Kind() const { return fault_; }

 private:
  int operation_;
  Fault fault_;
  bool faulted_ = false;
};

// Calls `round` with file operation 1, 2, 3, … failing, until a round meets no fault. Each round lays out its files,
// hands the code under test to `run`, and checks what is left.
void SweepFileFailures(const std::function<void(FaultyRun& run)>& round);
// As SweepFileFailures, with the flush of move 1, 2, 3, … made with writeThrough failing after the move.
void SweepMoveFlushFailures(const std::function<void(FaultyRun& run)>& round);
// As SweepFileFailures, with the flush of SyncFolder 1, 2, 3, … failing.
void SweepFolderFlushFailures(const std::function<void(FaultyRun& run)>& round);

}  // namespace test
