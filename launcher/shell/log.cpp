/*
 * Writes the launcher's numbered logs and the dumps that share their numbers. StartLog lets
 * RotateLogs clear old files and pick the number, opens the file, and only then installs the crash
 * filter. LogLine formats a message and appends it with time and thread id, under a mutex that
 * also guards the observer. Folder, number and dump path are read without that lock, so they must
 * be set before other threads run.
 */
#include "launcher/shell/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/clock.h"
#include "platform/desktop/crash_dump.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/thread.h"

namespace launcher {
namespace {

constexpr std::string_view kFilePrefix = "launcher_";
constexpr std::size_t kMostDigits = 9;
constexpr unsigned kKeptNumbers = 19;

// Holds a usual line without taking memory, which matters after a crash.
using LineBuffer = fmt::memory_buffer;

struct Log {
  std::mutex mutex;
  platform::File file;
  std::function<void(std::string_view)> observer;
  // Constant once other threads run.
  std::filesystem::path folder;
  // Built when the log opens, so that the crash filter has no path to put together.
  std::filesystem::path crashDump;
  unsigned number = 0;
};

// Never destroyed: a task may log while the process exits.
Log& TheLog() {
  static Log* const log = new Log;
  return *log;
}

std::optional<unsigned> NumberOf(std::string_view name) {
  if (!name.starts_with(kFilePrefix)) return std::nullopt;
  name.remove_prefix(kFilePrefix.size());
  const std::size_t digits = name.find_first_not_of("0123456789");
  // "launcher_007.log" and "launcher_007_stall.dmp" both give 7. A name without a character after
  // its digits yields npos, which is over the limit, so name[digits] is never read out of range.
  // Nine digits always fit in an unsigned.
  if (digits == 0 || digits > kMostDigits || (name[digits] != '_' && name[digits] != '.')) return std::nullopt;
  unsigned number = 0;
  std::from_chars(name.data(), name.data() + digits, number);
  return number;
}

// The log's lock is held.
void WriteStamped(platform::File& file, std::string_view message) {
  using namespace std::chrono;
  const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const std::tm time = platform::LocalTime(now / 1000);
  LineBuffer line;
  fmt::format_to(fmt::appender(line), "[{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}] [t{}] {}\n", time.tm_year + 1900,
                 time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec, now % 1000,
                 platform::CurrentThreadId(), message);
  // There is nowhere left to report a log that can't be written.
  (void)file.Write(std::string_view(line.data(), line.size()));
}

void CrashFilter(const platform::Crash& crash) {
  static std::atomic<bool> seen;
  // Only the first crash gets through; one in another thread, or within this filter, returns at
  // once.
  if (seen.exchange(true)) return;
  Log& log = TheLog();
  // The crash may have happened under the lock.
  if (const std::unique_lock lock(log.mutex, std::try_to_lock); lock) {
    LineBuffer message;
    fmt::format_to(fmt::appender(message), "crashed: exception 0x{:08X} at {:016X}; writing {}{:03}_crash.dmp",
                   crash.code, reinterpret_cast<std::uintptr_t>(crash.address), kFilePrefix, log.number);
    WriteStamped(log.file, {message.data(), message.size()});
  }
  (void)platform::WriteDumpFile(log.crashDump, &crash);
}

bool OpenLogFile(const std::filesystem::path& folder) {
  (void)platform::CreateFolders(folder);
  const unsigned number = RotateLogs(folder);
  auto file = platform::File::Open(folder / fmt::format("{}{:03}.log", kFilePrefix, number),
                                   platform::File::Mode::CreateForLog);
  // A folder that could not be created shows up here. The shared state is still untouched, so the
  // caller can try another place.
  if (!file) return false;

  Log& log = TheLog();
  const std::lock_guard lock(log.mutex);
  log.file = *std::move(file);
  log.folder = folder;
  log.number = number;
  // DumpName reads the number just set, and takes no lock, which matters because it is held here.
  log.crashDump = folder / DumpName("crash");
  return true;
}

}  // namespace

unsigned RotateLogs(const std::filesystem::path& folder) {
  const platform::Listing listing = platform::ListFolder(folder);
  // Names without a number count as 0, so an empty folder gives 1 as the next number.
  unsigned highest = 0;
  for (const auto& entry : listing.entries) highest = std::max(highest, NumberOf(entry.name).value_or(0));
  for (const auto& entry : listing.entries) {
    const auto number = NumberOf(entry.name);
    // With 25 as the highest, 6 + 19 <= 25 is deleted and 7 + 19 is not, which leaves 7 to 25.
    // Adding rather than subtracting avoids wrapping below zero.
    if (number && *number + kKeptNumbers <= highest) (void)platform::Remove(entry.path);
  }
  return highest + 1;
}

void StartLog(const std::filesystem::path& launcherFolder) {
  if (!OpenLogFile(launcherFolder / "logs")) {
    const auto documents = platform::KnownFolderPath(platform::KnownFolder::Documents);
    // Without a log the crash handler stays uninstalled, as there is no dump path for it.
    if (documents.empty() || !OpenLogFile(documents / "sl2" / "logs")) return;
  }
  platform::InstallCrashHandler(CrashFilter);
}

void LogLine(const char* format, ...) {
  va_list arguments, again;
  va_start(arguments, format);
  va_copy(again, arguments);
  // The first pass only measures and uses up its argument list, hence the copy for the second. A
  // negative result, an encoding error, becomes an empty message.
  std::string message(static_cast<std::size_t>(std::max(std::vsnprintf(nullptr, 0, format, arguments), 0)), '\0');
  std::vsnprintf(message.data(), message.size() + 1, format, again);
  va_end(again);
  va_end(arguments);

  Log& log = TheLog();
  const std::lock_guard lock(log.mutex);
  if (log.file.IsOpen()) WriteStamped(log.file, message);
  // The observer gets lines even when no file is open. It must not log or call ObserveLog itself,
  // since the mutex is held and not recursive.
  if (log.observer) log.observer(message);
}

void ObserveLog(std::function<void(std::string_view)> observer) {
  const std::lock_guard lock(TheLog().mutex);
  TheLog().observer = std::move(observer);
}

std::filesystem::path LogFolder() { return TheLog().folder; }

std::string DumpName(std::string_view kind) {
  return fmt::format("{}{:03}_{}.dmp", kFilePrefix, TheLog().number, kind);
}

bool WriteDump(std::string_view kind) {
  return !LogFolder().empty() && platform::WriteDumpFile(LogFolder() / DumpName(kind), nullptr);
}

}  // namespace launcher
