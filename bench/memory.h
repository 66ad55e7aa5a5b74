#pragma once

#include <fstream>

#include "tests/support/files.h"

namespace bench {

// The peak of this program's resident memory since it started or since the last ResetPeak, in MiB.
inline double PeakMebibytes() {
  constexpr double kMebibyte = 1 << 20;
  return static_cast<double>(test::ProcessStatusBytes("self", "VmHWM").value()) / kMebibyte;
}

// Lowers the peak to what is resident now, so that memory held and freed before cannot hide what follows; gives it.
inline double ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return PeakMebibytes();
}

}  // namespace bench
