#include "tests/support/failing_operations.h"

namespace test {

using platform::LoggedOperation;

FailingOperations::FailingOperations(std::function<bool(const Entry&)> fails)
    : log_([this, fails = std::move(fails)](const Entry& entry) {
        if (!fails(entry)) return;
        // Each fault fails the next operation that asks for it: this one.
        if (entry.operation == LoggedOperation::SyncFolder) {
          flush_.emplace(1);
        } else {
          operation_.emplace(1);
        }
      }) {}

FailingFlushes::FailingFlushes(std::function<bool(const std::filesystem::path& folder)> fails)
    : log_([this, fails = std::move(fails)](const platform::FileOperationLog::Entry& entry) {
        // The next operation comes once the move before it is over: a move that failed before its flush leaves no
        // fault for another's.
        moveFlush_.reset();
        if (entry.operation == LoggedOperation::SyncFolder && fails(entry.path)) flush_.emplace(1);
        if (entry.operation == LoggedOperation::Move && entry.writeThrough && fails(entry.destination.parent_path())) {
          moveFlush_.emplace(1);
        }
      }) {}

}  // namespace test
