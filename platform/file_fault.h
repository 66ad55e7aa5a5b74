#pragma once

#include <cstdint>

namespace platform {

// While it lives, the n-th file operation of the process (from 1, on any thread) fails with Status::IoError.
class FileFault {
 public:
  explicit FileFault(int operation);
  ~FileFault();
  FileFault(const FileFault&) = delete;
  FileFault& operator=(const FileFault&) = delete;

  bool Happened() const;
};

// The exit code of a process ended by StopAtFileOperation.
inline constexpr uint32_t kStoppedExitCode = 75;

// From now on, the n-th file operation of the process (from 1, on any thread) ends the process before it does
// anything, with kStoppedExitCode: no destructor, no roll-back and no flush runs, as when the process is killed.
void StopAtFileOperation(int operation);

// Every file operation of a back end asks this once, before it does anything.
[[nodiscard]] bool FileOperationFails();

}  // namespace platform
