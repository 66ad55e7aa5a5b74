// The game program's log: rex::LogInfo("[startup] User data: {}", path). Safe on any thread.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace rex {

enum class LogLevel { Trace, Debug, Info, Warning, Error, Off };

class Logger;
enum class LogCategory : int {};

// The same name gives the same category.
[[nodiscard]] LogCategory RegisterLogCategory(std::string_view name);
// None for a category that was never registered.
[[nodiscard]] Logger* GetLoggerRaw(LogCategory category);
// The logger of the category "core", which the program's own lines go to.
[[nodiscard]] Logger& CoreLogger();

// Formats the line only when the log's level admits it.
void VLog(Logger& logger, LogLevel level, fmt::string_view format, fmt::format_args arguments);

template <typename... Args>
void Log(LogLevel level, fmt::format_string<Args...> format, Args&&... arguments) {
  VLog(CoreLogger(), level, format, fmt::make_format_args(arguments...));
}

template <typename... Args>
void LogDebug(fmt::format_string<Args...> format, Args&&... arguments) {
  VLog(CoreLogger(), LogLevel::Debug, format, fmt::make_format_args(arguments...));
}

template <typename... Args>
void LogInfo(fmt::format_string<Args...> format, Args&&... arguments) {
  VLog(CoreLogger(), LogLevel::Info, format, fmt::make_format_args(arguments...));
}

template <typename... Args>
void LogWarning(fmt::format_string<Args...> format, Args&&... arguments) {
  VLog(CoreLogger(), LogLevel::Warning, format, fmt::make_format_args(arguments...));
}

template <typename... Args>
void LogError(fmt::format_string<Args...> format, Args&&... arguments) {
  VLog(CoreLogger(), LogLevel::Error, format, fmt::make_format_args(arguments...));
}

// Lines always go to standard error; from this call on they go to the file too, starting with the earlier ones.
[[nodiscard]] bool OpenLogFile(const std::filesystem::path& path);
// Takes "trace", "debug", "info", "warn", "warning", "error" or "off"; false for any other text.
bool SetLogLevel(std::string_view name);
void FlushLog();

// Sees every line written while it lives, without time or category, one at a time. The callback must not log.
class LogListener {
 public:
  using Callback = std::function<void(LogLevel level, std::string_view line)>;

  explicit LogListener(Callback callback);
  ~LogListener();
  LogListener(const LogListener&) = delete;
  LogListener& operator=(const LogListener&) = delete;

 private:
  Callback callback_;
};

}  // namespace rex
