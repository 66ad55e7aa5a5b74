#pragma once

#include <string_view>

// Boxes with no parent window, which block until they are answered. Without a display the text goes to standard error
// and the safe answer is taken.
namespace platform {

void ShowErrorBox(std::string_view title, std::string_view text);

// A warning with Yes and No; No is the default and the safe answer.
[[nodiscard]] bool AskYesNo(std::string_view title, std::string_view text);

}  // namespace platform
