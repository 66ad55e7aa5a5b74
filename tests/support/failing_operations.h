#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/file_fault.h"

namespace test {

// While it lives, each file operation that `fails` picks fails as it is made: a folder's flush as FolderFlushFault
// fails it, any other as FileFault does. Unlike those faults it lasts, as a file that another program holds open, or a
// disk that no longer takes writes, does, so that a later start meets it too. `fails` is told each operation as
// FileOperationLog tells it, so it calls no file operation, and no other log may live meanwhile; only a move, a link, a
// removal and a flush are told before they are made.
class FailingOperations {
 public:
  using Entry = platform::FileOperationLog::Entry;

  explicit FailingOperations(std::function<bool(const Entry&)> fails);

 private:
  std::optional<platform::FileFault> operation_;
  std::optional<platform::FolderFlushFault> flush_;
  platform::FileOperationLog log_;  // last, so that it goes first
};

// While it lives, every flush of a folder that `fails` picks fails, as on a part of the disk that no longer takes
// writes: a SyncFolder of it, and the flush that a move written through into it waits for, once the move has taken
// place. The same rules hold for `fails` as for FailingOperations.
class FailingFlushes {
 public:
  explicit FailingFlushes(std::function<bool(const std::filesystem::path& folder)> fails);

 private:
  std::optional<platform::FolderFlushFault> flush_;
  std::optional<platform::MoveFlushFault> moveFlush_;
  platform::FileOperationLog log_;  // last, so that it goes first
};

}  // namespace test
