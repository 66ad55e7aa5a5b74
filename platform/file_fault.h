#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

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

// How a flush of a folder that a test makes fail fails: with an input/output error, or as on a file system that has no
// flush of a folder (some network shares), which the back ends count as a success.
enum class FlushFailure { Error, Unsupported };

// While it lives, the flush of the target's folder that the n-th move with writeThrough of the process (from 1, on any
// thread) waits for fails as `failure` says. Only a move that has taken place gets that far and counts, and these
// moves are counted apart from FileFault's operations, so a failure sweep of those keeps its length.
class MoveFlushFault {
 public:
  explicit MoveFlushFault(int move, FlushFailure failure = FlushFailure::Error);
  ~MoveFlushFault();
  MoveFlushFault(const MoveFlushFault&) = delete;
  MoveFlushFault& operator=(const MoveFlushFault&) = delete;

  bool Happened() const;
};

// While it lives, the flush of the n-th SyncFolder of the process (from 1, on any thread) that FileFault lets through
// fails as `failure` says. Counted apart from FileFault's operations and from MoveFlushFault's moves.
class FolderFlushFault {
 public:
  explicit FolderFlushFault(int flush, FlushFailure failure = FlushFailure::Error);
  ~FolderFlushFault();
  FolderFlushFault(const FolderFlushFault&) = delete;
  FolderFlushFault& operator=(const FolderFlushFault&) = delete;

  bool Happened() const;
};

// The exit code of a process ended by StopAtFileOperation.
inline constexpr uint32_t kStoppedExitCode = 75;

// From now on, the n-th file operation of the process (from 1, on any thread) ends the process before it does
// anything, with kStoppedExitCode: no destructor, no roll-back and no flush runs, as when the process is killed.
void StopAtFileOperation(int operation);

// Every file operation of a back end asks this once, before it does anything.
[[nodiscard]] bool FileOperationFails();
// A move with writeThrough asks this once it has taken place and before it flushes the target's folder, and a
// SyncFolder asks the other before it flushes: how the flush is to fail in place of the system's answer, or nothing.
[[nodiscard]] std::optional<FlushFailure> MoveFlushFails();
[[nodiscard]] std::optional<FlushFailure> FolderFlushFails();

// The operations that decide what a power cut leaves of a file, and of a folder's names, and how long a flush waits
// (StartWriting: the system was asked to begin writing the file's bytes; MakeFolder: a missing folder was made).
enum class LoggedOperation { Open, Write, Sync, Close, Move, Link, Remove, SyncFolder, StartWriting, MakeFolder };

// While it lives, notes each of those operations of the process (on any thread) in order, with the path concerned, so
// that a test can see whether a file's bytes were flushed before it was moved into place. One at a time.
class FileOperationLog {
 public:
  struct Entry {
    LoggedOperation operation;
    std::filesystem::path path;         // an open file's is the path that it was opened by
    std::filesystem::path destination;  // of a move or a link
    bool writeThrough = false;          // a move that returned once it was on the disk
  };

  // `onEach` is told each entry as it is noted: on the thread of the operation, before the operation is done, and under
  // the log's lock, so it calls no file operation of this layer itself.
  explicit FileOperationLog(std::function<void(const Entry&)> onEach = {});
  ~FileOperationLog();
  FileOperationLog(const FileOperationLog&) = delete;
  FileOperationLog& operator=(const FileOperationLog&) = delete;

  [[nodiscard]] std::vector<Entry> Entries() const;
};

// The back ends tell the log of those operations, each before it does anything; an open once it has its handle, and a
// folder once it is made, since a folder already there changes nothing.
void LogFileOpened(intptr_t file, const std::filesystem::path& path);
void LogFileOperation(LoggedOperation operation, intptr_t file);
void LogFileMoved(const std::filesystem::path& from, const std::filesystem::path& to, bool writeThrough);
// A link, a removal, a folder made or a folder's flush: `path` is the file linked, the path removed or the folder.
void LogNameChange(LoggedOperation operation, const std::filesystem::path& path,
                   const std::filesystem::path& destination = {});

}  // namespace platform
