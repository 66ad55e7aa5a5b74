#pragma once

#include <optional>

namespace platform {

// A monitor's exact refresh rate in Hz, when it can be read. Monitors count from 1, the primary one first; any other
// number is the primary one.
[[nodiscard]] std::optional<double> MonitorRefreshRate(int monitor);

}  // namespace platform
