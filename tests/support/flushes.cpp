/*
 * Logs the file operations of a piece of work, then replays them in order to sort its moved files
 * by whether they were flushed since their last write.
 */
#include "tests/support/flushes.h"

#include <map>

#include "platform/file_fault.h"

namespace test {

MovedFiles WatchMoves(const std::function<void()>& work) {
  std::vector<platform::FileOperationLog::Entry> entries;
  {
    const platform::FileOperationLog log;
    work();
    entries = log.Entries();
  }
  using platform::LoggedOperation;
  MovedFiles moved;
  std::map<std::filesystem::path, bool> unflushed;  // each file written: whether it was since its last flush
  for (const platform::FileOperationLog::Entry& entry : entries) {
    if (entry.operation == LoggedOperation::Write) unflushed[entry.path] = true;
    if (entry.operation == LoggedOperation::Sync && unflushed.contains(entry.path)) unflushed[entry.path] = false;
    if (entry.operation != LoggedOperation::Move) continue;
    const auto file = unflushed.find(entry.path);
    // Moved without a write logged before it, so it belongs to neither list.
    if (file == unflushed.end()) continue;
    const bool written = file->second;
    unflushed.erase(file);
    (written ? moved.unflushed : moved.flushed).push_back(entry.destination);
    // The state goes with the file to its new name, so a second move is judged by the same writes
    // and flushes.
    unflushed[entry.destination] = written;
  }
  return moved;
}

}  // namespace test
