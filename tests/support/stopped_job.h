#pragma once

#include <filesystem>
#include <functional>

#include "platform/process.h"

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
  // Optional, in the test: a look at what the job's stop left, before any start runs; also after each time that
  // SweepStoppedStart runs the job again to the same stop.
  std::function<void(const std::filesystem::path& folder, int operation, bool finished)> onStop;
};

// Runs the job stopped at file operation 1, 2, 3, … until it finishes before the stop. In the child, the test's body
// runs up to this call, which never returns there: before it, the body must make nothing that outlives the process
// (lay files out in `layOut`), and it must reach this call the same way each time.
void SweepStoppedJob(const StoppedJob& job);

// As SweepStoppedJob, with the next start stopped too: after each stop of the job, `start` runs in a child ended at its
// file operation 1, 2, 3, … until it finishes, and after each of these `nextStart` runs (`operation` and `finished`
// tell the job's stop). For each stop of the start the job runs again, stopped where it was, so that the start meets
// the files just as the job left them, names of one file included. A stop that left the same files (empty folders
// aside) with the same names shared as an earlier one is not swept again.
void SweepStoppedStart(const StoppedJob& job, const std::function<void(const std::filesystem::path& folder)>& start);

// A step that runs in a child process, this test program started again for the current test alone, which ends once
// the step returns. For what lives in a process of its own, such as a second launcher.
class ChildStep {
 public:
  // In the child: runs the step with the folder that the test gave and ends the process. The test's body must reach
  // this the same way each time, and make nothing before it that outlives the process.
  explicit ChildStep(const std::function<void(const std::filesystem::path& folder)>& step);

  // In the test: starts the child on the folder, tied to this process.
  platform::Process Start(const std::filesystem::path& folder) const;
};

}  // namespace test
