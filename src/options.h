// The launcher's options, and the settings that follow from them and from the display.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/refresh_rate.h"

namespace sl2 {

// Applies sl2_options.toml over what sl2.toml set, then the derived settings over everything, and logs a summary.
void LoadLauncherOptions(
    const std::filesystem::path& optionsFile, const std::filesystem::path& gpuPlugin,
    const std::function<std::optional<double>(int monitor)>& refreshRate = platform::MonitorRefreshRate);

// "144" or "143.856".
[[nodiscard]] std::string FormatRate(double rate);

}  // namespace sl2
