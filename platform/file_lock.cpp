/*
 * Lets a lock change owners: the lock held before is released first, and assigning one to itself
 * changes nothing.
 */
#include "platform/file_lock.h"

namespace platform {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, kNone);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

}  // namespace platform
