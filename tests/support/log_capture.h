#pragma once

#include <rex/logging.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// Collects the game program's log lines, from every thread, while it lives.
class LogCapture {
 public:
  struct Line {
    rex::LogLevel level;
    std::string text;
  };

  [[nodiscard]] std::vector<Line> Lines() const {
    const std::scoped_lock lock(mutex_);
    return lines_;
  }

  // The lines that hold the text.
  [[nodiscard]] int Count(std::string_view text) const {
    return static_cast<int>(
        std::ranges::count_if(Lines(), [&](const Line& line) { return line.text.find(text) != std::string::npos; }));
  }
  [[nodiscard]] bool Contains(std::string_view text) const { return Count(text) > 0; }

  // The lines of that level or a graver one, each ended by a line feed.
  [[nodiscard]] std::string Text(rex::LogLevel leastLevel = rex::LogLevel::Trace) const {
    std::string text;
    for (const Line& line : Lines()) {
      if (line.level >= leastLevel) text += line.text + '\n';
    }
    return text;
  }

  void Clear() {
    const std::scoped_lock lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  rex::LogListener listener_{[this](rex::LogLevel level, std::string_view text) {
    const std::scoped_lock lock(mutex_);
    lines_.push_back({level, std::string(text)});
  }};
};

}  // namespace test
