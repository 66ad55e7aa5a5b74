/*
 * Uses Linux calls that act on the calling thread alone.
 */
#include "platform/thread.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace platform {

uint32_t CurrentThreadId() { return gettid(); }

void SetThreadName(std::string_view name) { prctl(PR_SET_NAME, std::string(name).c_str()); }

void SetThreadPriority(ThreadPriority priority) {
  constexpr int kNiceStep = 5;
  // Linux keeps a nice value per thread, and a lower one runs sooner: Highest gives (2 - 4) * 5 =
  // -10, Lowest gives 10.
  setpriority(PRIO_PROCESS, gettid(),
              (static_cast<int>(ThreadPriority::Normal) - static_cast<int>(priority)) * kNiceStep);
}

void PreciseSleep(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace platform
