#include "tests/support/failing_operations.h"

namespace test {

FailingOperations::FailingOperations(std::function<bool(const Entry&)> fails)
    : log_([this, fails = std::move(fails)](const Entry& entry) {
        if (!fails(entry)) return;
        // Each fault fails the next operation that asks for it: this one.
        if (entry.operation == platform::LoggedOperation::SyncFolder) {
          flush_.emplace(1);
        } else {
          operation_.emplace(1);
        }
      }) {}

}  // namespace test
