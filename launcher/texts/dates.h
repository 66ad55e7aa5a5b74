#pragma once

#include <cstdint>
#include <string>

#include "launcher/texts/texts.h"

namespace launcher {

// A Windows FILETIME counts 100 ns ticks from 1601.
inline constexpr uint64_t kFileTimeOf1970 = 116'444'736'000'000'000;
inline constexpr uint64_t kFileTimeTicksPerSecond = 10'000'000;

constexpr uint64_t FileTimeFromUnix(int64_t seconds) { return seconds * kFileTimeTicksPerSecond + kFileTimeOf1970; }

// The local date in the language's order; empty for a time before 1970 or one that can't be converted.
[[nodiscard]] std::string FormatDate(uint64_t fileTime, Language language);

}  // namespace launcher
