#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>

#include "platform/status.h"

namespace platform {

// A file that one holder at a time has locked, whether the others are in this process or in another. The system ends
// the lock with its holder's process, however that ends, so a lock that can't be taken has a live holder.
class FileLock {
 public:
  // Creates the file when it is missing. While another holder has it, fails with a status that is Refused().
  static Result<FileLock> Take(const std::filesystem::path& path);
  // Whether a failure of Take means that another holder has the lock, rather than that the file can't be made or
  // opened.
  static bool Refused(Status status);

  FileLock() = default;
  FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNone)), path_(std::move(other.path_)) {}
  FileLock& operator=(FileLock&& other) noexcept;
  // Deletes the file and lets go. A process that is killed keeps its file on POSIX, but not its lock.
  ~FileLock();

  bool IsHeld() const { return handle_ != kNone; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  static constexpr intptr_t kNone = -1;

  FileLock(intptr_t handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  void Release();

  intptr_t handle_ = kNone;
  std::filesystem::path path_;
};

}  // namespace platform
