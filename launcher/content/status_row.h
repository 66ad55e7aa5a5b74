#pragma once

#include <string>

#include "launcher/ui/ui.h"

namespace launcher {

// Between two rules: a mark, and beside it what was chosen above a line on how it turned out.
struct StatusRow {
  static constexpr TextStyle kTitle{Font::SemiBold, 16};
  static constexpr float kTextIndent = 36;

  Icon mark = Icon::None;  // none: a spinner
  Color markColor = color::kSuccess;
  std::string title;
  std::string status;
  Color statusColor = color::kMuted;
  float statusSize = 15;
};

// Returns the top of the lower rule.
float DrawStatusRow(const StatusRow& row, ImVec2 position, float width);

}  // namespace launcher
