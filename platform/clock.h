#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// Seconds since 1970.
int64_t UnixTime();

// A steady time that stands still while the computer sleeps.
std::chrono::nanoseconds AwakeTime();

// The local calendar date and time; all zero for a time that the system can't convert.
std::tm LocalTime(int64_t unixTime);
// The inverse. Fields may be out of range, and the system decides on daylight saving. -1 on failure.
int64_t FromLocalTime(std::tm local);
// The local time in a format of strftime.
std::string FormatLocalTime(int64_t unixTime, const char* format);

// Sets this process's time zone from a TZ text that both systems read, such as "EST5EDT" or "NZT-13"; null restores it.
void SetTimeZone(const char* zone);

}  // namespace platform
