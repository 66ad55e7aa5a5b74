#include "platform/thread.h"

#include <rex/thread.h>

namespace rex::thread {

void PreciseSleep(std::chrono::microseconds duration) { platform::PreciseSleep(duration); }

void set_current_thread_name(std::string_view name) { platform::SetThreadName(name); }

GlobalLock AcquireGlobalLock() {
  // Never destroyed: static objects give up their page watches at exit.
  static auto& mutex = *new std::recursive_mutex;
  return GlobalLock(mutex);
}

}  // namespace rex::thread
