#pragma once

#include <filesystem>

namespace launcher {

// Opens this run's numbered log beside the launcher, or else under the user's documents, and arms the crash dump.
void StartLog(const std::filesystem::path& launcherFolder);

// Appends one time-stamped UTF-8 line and flushes it. Any thread; does nothing while no log is open.
[[gnu::format(gnu_printf, 1, 2)]] void LogLine(const char* format, ...);

}  // namespace launcher
