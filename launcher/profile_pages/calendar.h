#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// Days of the local calendar, and the words for play time. Times are Unix seconds; texts are in the active language.
namespace launcher {

// A date, counted in calendar days so that no change of the zone's offset can shift it.
using Day = std::chrono::local_days;

[[nodiscard]] Day LocalDay(int64_t time);
// "2024-12-31". A month or a day out of range runs on into the next.
[[nodiscard]] std::optional<Day> ParseDayKey(const std::string& key);

// "0 h", "25 min", "1.5 h", "12 h".
[[nodiscard]] std::string FormatPlayTime(int64_t seconds);
// "1 day", "3 days".
[[nodiscard]] std::string DaysText(int days);
// "today" (also for the future), "yesterday", or the date.
[[nodiscard]] std::string FormatPlayDate(int64_t time, int64_t now);

}  // namespace launcher
