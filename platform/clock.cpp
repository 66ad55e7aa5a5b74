#include "platform/clock.h"

namespace platform {

int64_t UnixTime() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int64_t FromLocalTime(std::tm local) {
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::string FormatLocalTime(int64_t unixTime, const char* format) {
  const std::tm local = LocalTime(unixTime);
  char text[128];
  // Windows treats a day of the month of 0, which stands for a failed conversion, as a fatal mistake.
  return {text, local.tm_mday == 0 ? 0 : std::strftime(text, sizeof text, format, &local)};
}

}  // namespace platform
