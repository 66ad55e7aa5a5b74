/*
 * Maps Unix seconds and day keys to local calendar days, and play times to short texts. Both
 * sources of days go through DayOf, so their differences are whole days.
 */
#include "launcher/profile_pages/calendar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "launcher/texts/dates.h"
#include "platform/clock.h"

namespace launcher {
namespace {

constexpr int64_t kSecondsPerMinute = 60, kSecondsPerHour = 3600;

// Counting on from January and from the first of the month carries any excess over: month 13 of
// 2024 is January 2025, and 2023-02-31 is 3 March.
Day DayOf(int year, int month, int dayOfMonth) {
  const auto normalMonth = std::chrono::year(year) / std::chrono::January + std::chrono::months(month - 1);
  return Day(normalMonth / 1) + std::chrono::days(dayOfMonth - 1);
}

}  // namespace

Day LocalDay(int64_t time) {
  const std::tm local = platform::LocalTime(time);
  return DayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::optional<Day> ParseDayKey(const std::string& key) {
  int year = 0, month = 0, day = 0;
  if (std::sscanf(key.c_str(), "%4d-%4d-%4d", &year, &month, &day) != 3) return std::nullopt;
  return DayOf(year, month, day);
}

std::string FormatPlayTime(int64_t seconds) {
  if (seconds <= 0) return "0 h";
  // Anything under a minute still shows as 1 min.
  if (seconds < kSecondsPerHour) return fmt::format("{} min", std::max<int64_t>(seconds / kSecondsPerMinute, 1));

  const auto roundedTo = [&](int64_t unit) { return std::llround(static_cast<double>(seconds) / unit); };
  // A tenth of an hour is 360 s: 5400 s are 15 tenths, "1.5 h".
  const long long tenths = roundedTo(kSecondsPerHour / 10);
  // Tested after rounding, so 35900 s, or 100 tenths, gives "10 h" and not "10.0 h".
  if (tenths >= 100 || tenths % 10 == 0) return fmt::format("{} h", roundedTo(kSecondsPerHour));
  return fmt::format("{}{}{} h", tenths / 10, Tr(Text::DecimalSeparator), tenths % 10);
}

std::string DaysText(int days) { return days == 1 ? Tr(Text::OneDay) : Format(Text::Days, days); }

std::string FormatPlayDate(int64_t time, int64_t now) {
  // Calendar days, not spans of 24 hours: ten minutes before midnight is yesterday soon after it.
  const auto daysAgo = (LocalDay(now) - LocalDay(time)).count();
  if (daysAgo <= 0) return Tr(Text::Today);
  if (daysAgo == 1) return Tr(Text::Yesterday);
  return FormatDate(FileTimeFromUnix(time), ActiveLanguage());
}

}  // namespace launcher
