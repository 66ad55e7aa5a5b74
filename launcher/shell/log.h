#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace launcher {

// Opens this run's numbered log beside the launcher, or else under the user's documents, and arms the crash dump.
// Call it once, before any other thread runs.
void StartLog(const std::filesystem::path& launcherFolder);

// Appends one time-stamped UTF-8 line, unbuffered. Any thread; does nothing while no log is open.
[[gnu::format(gnu_printf, 1, 2)]] void LogLine(const char* format, ...);

// Also hands each line, without its stamp, to the observer, under the log's lock. Empty to stop.
void ObserveLog(std::function<void(std::string_view line)> observer);

// Empty when no log is open.
[[nodiscard]] std::filesystem::path LogFolder();

// Dumps lie beside the log and carry its number: "launcher_007_stall.dmp".
[[nodiscard]] std::string DumpName(std::string_view kind);
[[nodiscard]] bool WriteDump(std::string_view kind);

// Deletes all logs and dumps but those of the 19 newest numbers, and returns the next number.
unsigned RotateLogs(const std::filesystem::path& folder);

}  // namespace launcher
