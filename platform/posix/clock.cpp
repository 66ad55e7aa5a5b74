/*
 * Gives time that only moves forward, converts Unix time to local time, and switches the process's
 * time zone.
 */
#include "platform/clock.h"

#include "platform/system.h"

namespace platform {

std::chrono::nanoseconds AwakeTime() { return std::chrono::steady_clock::now().time_since_epoch(); }

std::tm LocalTime(int64_t unixTime) {
  const time_t time = unixTime;
  std::tm local;
  return localtime_r(&time, &local) ? local : std::tm{};
}

void SetTimeZone(const char* zone) {
  // Read on the first call, before TZ changes, so a null zone can restore it.
  static const std::optional<std::string> original = GetEnvironment("TZ");
  SetEnvironment("TZ", zone ? std::optional<std::string>(zone) : original);
  tzset();
}

}  // namespace platform
