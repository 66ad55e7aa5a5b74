/*
 * Passes a file handle from one owner to another and turns a short read into a failure.
 */
#include "platform/file.h"

namespace platform {

File& File::operator=(File&& other) noexcept {
  // The inner exchange runs first, so assigning a file to itself puts the handle back and leaves
  // `previous` closed.
  File previous(std::exchange(handle_, std::exchange(other.handle_, kClosed)));
  return *this;
}

Status File::ReadExactly(uint64_t offset, std::span<uint8_t> buffer) {
  const Result<size_t> count = ReadAt(offset, buffer);
  return count && *count < buffer.size() ? Status::EndOfFile() : count.GetStatus();
}

}  // namespace platform
