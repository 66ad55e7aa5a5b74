#pragma once

#include <fmt/core.h>

#include <cstdlib>
#include <string_view>

namespace bench {

// Prints a benchmark's rows of the table that scripts/bench shows, and remembers whether each met its goal.
class Report {
 public:
  void AtMost(std::string_view what, std::string_view against, double figure, double goal) {
    Row(what, against, figure, fmt::format("<= {:g}", goal), figure <= goal);
  }
  void MoreThan(std::string_view what, std::string_view against, double figure, double goal) {
    Row(what, against, figure, fmt::format("> {:g}", goal), figure > goal);
  }

  [[nodiscard]] int ExitCode() const { return allMet_ ? EXIT_SUCCESS : EXIT_FAILURE; }

 private:
  void Row(std::string_view what, std::string_view against, double figure, std::string_view goal, bool met) {
    fmt::print("{:<58} {:<36} {:>8.{}f} {:>9}  {}\n", what, against, figure, figure < 100 ? 2 : 0, goal,
               met ? "ok" : "short");
    allMet_ &= met;
  }

  bool allMet_ = true;
};

}  // namespace bench
