/*
 * Turns a Windows file time into a date text by way of whole Unix seconds.
 */
#include "launcher/texts/dates.h"

#include "platform/clock.h"

namespace launcher {

std::string FormatDate(uint64_t fileTime, Language language) {
  // Checked first, because the unsigned subtraction below would wrap for earlier times.
  if (fileTime < kFileTimeOf1970) return {};
  const char* order = language == Language::German    ? "%d.%m.%Y"
                      : language == Language::English ? "%m/%d/%Y"
                                                      : "%d/%m/%Y";
  return platform::FormatLocalTime(static_cast<int64_t>((fileTime - kFileTimeOf1970) / kFileTimeTicksPerSecond), order);
}

}  // namespace launcher
