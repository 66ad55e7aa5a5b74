/*
 * Reads a clock that stands still while the system sleeps, and converts Unix times to local time
 * in the zone that SetTimeZone last set for the whole process.
 */
#include "platform/clock.h"

#include <cstdlib>

#include "platform/windows/win32.h"

namespace platform {

std::chrono::nanoseconds AwakeTime() {
  ULONGLONG ticks = 0;
  QueryUnbiasedInterruptTime(&ticks);
  // A tick is 100 ns, so 25 ticks become 2,500 ns.
  return std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>(ticks);
}

std::tm LocalTime(int64_t unixTime) {
  const __time64_t time = unixTime;
  const std::tm* local = _localtime64(&time);  // the C library keeps one result a thread
  return local ? *local : std::tm{};
}

void SetTimeZone(const char* zone) {
  _putenv_s("TZ", zone ? zone : "");
  // The C library takes up the changed TZ only here.
  _tzset();
}

}  // namespace platform
