#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/files.h"

namespace bench {

// The peak of this program's resident memory since it started or since the last ResetPeak, in MiB.
inline double PeakMebibytes() {
  constexpr std::string_view kPeak = "VmHWM:";
  const std::string status = test::ReadFile("/proc/self/status");
  return std::stod(status.substr(status.find(kPeak) + kPeak.size())) / 1024;
}

// Lowers the peak to what is resident now, so that memory held and freed before cannot hide what follows; gives it.
inline double ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return PeakMebibytes();
}

}  // namespace bench
