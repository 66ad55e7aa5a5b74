/*
 * Makes chosen file operations fail or end the process, and notes operations in order. A fault
 * object or a stop request sets a countdown shared by the whole process; the functions that the
 * back ends ask lower it by one a call, and the call that brings it to 0 gets the fault. Faults of
 * one kind share one countdown, so a second one alive at the same time replaces the first one's
 * count. The log is separate: one record behind a mutex, switched on and off by a flag.
 */
#include "platform/file_fault.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/process.h"

namespace platform {
namespace {

// Operations until the fault or the stop; 0 when none is pending.
std::atomic<int> faultCountdown = 0;
std::atomic<int> stopCountdown = 0;
std::atomic<int> moveFlushCountdown = 0;
std::atomic<int> folderFlushCountdown = 0;
// Set before their countdown starts.
std::atomic<FlushFailure> moveFlushFailure = FlushFailure::Error;
std::atomic<FlushFailure> folderFlushFailure = FlushFailure::Error;

// True for the operation that takes the countdown from 1 to 0.
bool CountDown(std::atomic<int>& countdown) {
  int left = countdown.load(std::memory_order_relaxed);
  // A failed exchange loads the current value into `left`, so threads that race here each take a
  // different number. From 3, three calls take 3, 2 and 1 and only the last gives true; at 0 the
  // loop is skipped and the answer is false.
  while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

struct OperationLog {
  std::mutex mutex;
  std::vector<FileOperationLog::Entry> entries;
  // Later operations bring only the handle, so the path is kept from the open until the close.
  std::unordered_map<intptr_t, std::filesystem::path> openFiles;
  std::function<void(const FileOperationLog::Entry&)> onEach;
};

OperationLog operationLog;
// Read without the lock, so that no operation waits for it while no log lives.
std::atomic<bool> logging = false;

template <typename Note>
void Log(Note note) {
  if (!logging.load(std::memory_order_relaxed)) return;
  const std::lock_guard lock(operationLog.mutex);
  // Each `note` must add an entry, because the callback is given the last one and `back()` needs a
  // vector that isn't empty.
  note(operationLog);
  if (operationLog.onEach) operationLog.onEach(operationLog.entries.back());
}

}  // namespace

FileFault::FileFault(int operation) { faultCountdown = operation; }

FileFault::~FileFault() { faultCountdown = 0; }

// The countdown stays at 0 once it is used up, so this remains true until another fault sets it.
bool FileFault::Happened() const { return faultCountdown == 0; }

MoveFlushFault::MoveFlushFault(int move, FlushFailure failure) {
  moveFlushFailure = failure;
  moveFlushCountdown = move;
}

MoveFlushFault::~MoveFlushFault() { moveFlushCountdown = 0; }

bool MoveFlushFault::Happened() const { return moveFlushCountdown == 0; }

FolderFlushFault::FolderFlushFault(int flush, FlushFailure failure) {
  folderFlushFailure = failure;
  folderFlushCountdown = flush;
}

FolderFlushFault::~FolderFlushFault() { folderFlushCountdown = 0; }

bool FolderFlushFault::Happened() const { return folderFlushCountdown == 0; }

void StopAtFileOperation(int operation) { stopCountdown = operation; }

bool FileOperationFails() {
  // Both countdowns go by the same calls, and the stop is looked at first: with both set to the
  // same number, the process ends and the fault is never reported.
  if (CountDown(stopCountdown)) EndCurrentProcess(kStoppedExitCode);
  return CountDown(faultCountdown);
}

std::optional<FlushFailure> MoveFlushFails() {
  if (!CountDown(moveFlushCountdown)) return std::nullopt;
  return moveFlushFailure.load();
}

std::optional<FlushFailure> FolderFlushFails() {
  if (!CountDown(folderFlushCountdown)) return std::nullopt;
  return folderFlushFailure.load();
}

// What an operation that was under way as the last log ended noted is cleared here.
FileOperationLog::FileOperationLog(std::function<void(const Entry&)> onEach) {
  const std::lock_guard lock(operationLog.mutex);
  operationLog.entries.clear();
  operationLog.openFiles.clear();
  operationLog.onEach = std::move(onEach);
  logging = true;
}

FileOperationLog::~FileOperationLog() {
  logging = false;
  const std::lock_guard lock(operationLog.mutex);
  // An operation that passed the flag check earlier may get the lock only after this. It still
  // adds its entry, but finds no callback to call.
  operationLog.onEach = {};
}

std::vector<FileOperationLog::Entry> FileOperationLog::Entries() const {
  const std::lock_guard lock(operationLog.mutex);
  return operationLog.entries;
}

void LogFileOpened(intptr_t file, const std::filesystem::path& path) {
  Log([&](OperationLog& log) {
    // Replaces the path of an earlier file that had the same handle value.
    log.openFiles[file] = path;
    log.entries.push_back({LoggedOperation::Open, path});
  });
}

// A file opened before the log began has no path.
void LogFileOperation(LoggedOperation operation, intptr_t file) {
  Log([&](OperationLog& log) {
    const auto open = log.openFiles.find(file);
    log.entries.push_back({operation, open == log.openFiles.end() ? std::filesystem::path() : open->second});
    // The entry has its own copy of the path by now. The handle is forgotten because the system
    // may give its value to another file.
    if (operation == LoggedOperation::Close && open != log.openFiles.end()) log.openFiles.erase(open);
  });
}

void LogFileMoved(const std::filesystem::path& from, const std::filesystem::path& to, bool writeThrough) {
  Log([&](OperationLog& log) { log.entries.push_back({LoggedOperation::Move, from, to, writeThrough}); });
}

void LogNameChange(LoggedOperation operation, const std::filesystem::path& path,
                   const std::filesystem::path& destination) {
  Log([&](OperationLog& log) { log.entries.push_back({operation, path, destination}); });
}

}  // namespace platform
