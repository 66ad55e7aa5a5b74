#pragma once

#include <functional>

namespace test {

// One round of a failure sweep.
class FaultyRun {
 public:
  explicit FaultyRun(int operation) : operation_(operation) {}

  // Runs the code under test with this round's file operation failing.
  void operator()(const std::function<void()>& work);
  // False in the last round, where the work ends before it reaches the failing operation.
  bool Faulted() const { return faulted_; }

 private:
  int operation_;
  bool faulted_ = false;
};

// Calls `round` with file operation 1, 2, 3, … failing, until a round meets no fault. Each round lays out its files,
// hands the code under test to `run`, and checks what is left.
void SweepFileFailures(const std::function<void(FaultyRun& run)>& round);

}  // namespace test
