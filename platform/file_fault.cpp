#include "platform/file_fault.h"

#include <atomic>

namespace platform {
namespace {

// Operations until the fault; 0 when none is pending.
std::atomic<int> countdown = 0;

}  // namespace

FileFault::FileFault(int operation) { countdown = operation; }

FileFault::~FileFault() { countdown = 0; }

bool FileFault::Happened() const { return countdown == 0; }

bool FileOperationFails() {
  int left = countdown.load(std::memory_order_relaxed);
  while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

}  // namespace platform
