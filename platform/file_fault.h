#pragma once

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

// Every file operation of a back end asks this once, before it does anything.
[[nodiscard]] bool FileOperationFails();

}  // namespace platform
