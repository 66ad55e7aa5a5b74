#include "platform/file_fault.h"

#include <atomic>

#include "platform/process.h"

namespace platform {
namespace {

// Operations until the fault or the stop; 0 when none is pending.
std::atomic<int> faultCountdown = 0;
std::atomic<int> stopCountdown = 0;

// True for the operation that takes the countdown from 1 to 0.
bool CountDown(std::atomic<int>& countdown) {
  int left = countdown.load(std::memory_order_relaxed);
  while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

}  // namespace

FileFault::FileFault(int operation) { faultCountdown = operation; }

FileFault::~FileFault() { faultCountdown = 0; }

bool FileFault::Happened() const { return faultCountdown == 0; }

void StopAtFileOperation(int operation) { stopCountdown = operation; }

bool FileOperationFails() {
  if (CountDown(stopCountdown)) EndCurrentProcess(kStoppedExitCode);
  return CountDown(faultCountdown);
}

}  // namespace platform
