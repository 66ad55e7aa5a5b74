/*
 * Gathers the launcher's log lines through an observer that is set on construction and replaced by
 * an empty one on destruction; the mutex guards the lines against a reader on another thread.
 */
#include "tests/support/launcher/launcher_log.h"

#include <algorithm>

#include "launcher/shell/log.h"

namespace test {

LauncherLog::LauncherLog() {
  launcher::ObserveLog([this](std::string_view line) {
    const std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  });
}

LauncherLog::~LauncherLog() { launcher::ObserveLog({}); }

std::vector<std::string> LauncherLog::Lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LauncherLog::LinesStarting(std::string_view prefix) const {
  // Filters a copy, so the log keeps its lines. Lines() takes the mutex itself, which must not be
  // held here already.
  std::vector<std::string> lines = Lines();
  std::erase_if(lines, [&](const std::string& line) { return !line.starts_with(prefix); });
  return lines;
}

bool LauncherLog::Has(std::string_view text) const {
  return std::ranges::any_of(Lines(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void LauncherLog::Clear() {
  const std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace test
