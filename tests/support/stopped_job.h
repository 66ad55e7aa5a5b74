#pragma once

#include <filesystem>
#include <functional>

namespace test {

// A job for a stopped-job sweep. Each round has a new folder of its own; the three steps touch nothing outside it.
struct StoppedJob {
  // In the test: lays out the player's files before the job.
  std::function<void(const std::filesystem::path& folder)> layOut;
  // In a child process, this test program started again for the current test alone: the job, which ends at the
  // round's file operation as if it were killed there.
  std::function<void(const std::filesystem::path& folder)> job;
  // In the test, once the child has ended: the next start's steps, then the checks that the files are whole.
  // `finished` is true in the last round, in which the job ran to its end.
  std::function<void(const std::filesystem::path& folder, int operation, bool finished)> nextStart;
};

// Runs the job stopped at file operation 1, 2, 3, … until it finishes before the stop. In the child, the test's body
// runs up to this call, which never returns there: before it, the body must make nothing that outlives the process
// (lay files out in `layOut`), and it must reach this call the same way each time.
void SweepStoppedJob(const StoppedJob& job);

// As SweepStoppedJob, with the next start stopped too: after each stop of the job, `start` runs in a child on a copy of
// the files that the stop left (empty folders aside), ended at its file operation 1, 2, 3, … until it finishes, and
// after each of these `nextStart` runs (`operation` and `finished` tell the job's stop). A stop that left the same
// files as an earlier one is not swept again.
void SweepStoppedStart(const StoppedJob& job, const std::function<void(const std::filesystem::path& folder)>& start);

}  // namespace test
