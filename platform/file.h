#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

#include "platform/status.h"

namespace platform {

// An open, unbuffered, binary file.
class File {
 public:
  enum class Mode {
    Read,
    ReadInOrder,   // as Read, and the system is told to read ahead
    Create,        // for writing; an existing file is emptied
    CreateForLog,  // as Create, and on Windows others may only read it meanwhile
    Append,        // for writing at the end; created when missing
    Update,        // for reading and writing; created when missing
  };

  static Result<File> Open(const std::filesystem::path& path, Mode mode);

  File() = default;
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
  File& operator=(File&& other) noexcept;
  ~File();

  bool IsOpen() const { return handle_ != kClosed; }

  // Both fill the buffer unless the file ends first, and give the count read. ReadAt leaves the position undefined.
  Result<size_t> Read(std::span<uint8_t> buffer);
  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> buffer);
  // As ReadAt, but a file that ends first is a failure.
  Status ReadExactly(uint64_t offset, std::span<uint8_t> buffer);

  // Writes everything or fails.
  Status Write(std::span<const uint8_t> bytes);
  Status Write(std::string_view text) { return Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()}); }

  Status Seek(uint64_t offset);
  Result<uint64_t> Size() const;
  // Also moves the position to the new end.
  Status Resize(uint64_t size);
  // Returns once the data is on the disk.
  Status Sync();
  // Has the system begin writing what was written so far to the disk, and returns at once; a later Sync then has that
  // much less to wait for. Only a hint: what it does can't fail.
  void StartWriting();
  // A write can fail as late as this, so a writer closes the file itself and looks at the result.
  Status Close();

 private:
  static constexpr intptr_t kClosed = -1;

  explicit File(intptr_t handle) : handle_(handle) {}

  intptr_t handle_ = kClosed;
};

}  // namespace platform
