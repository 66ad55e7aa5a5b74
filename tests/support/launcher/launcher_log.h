#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// Collects the launcher's log lines, without their stamps and without touching a file. One at a time.
class LauncherLog {
 public:
  LauncherLog();
  ~LauncherLog();

  [[nodiscard]] std::vector<std::string> Lines() const;
  [[nodiscard]] std::vector<std::string> LinesStarting(std::string_view prefix) const;
  // Some line contains the text.
  [[nodiscard]] bool Has(std::string_view text) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace test
