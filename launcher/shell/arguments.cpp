/*
 * Cuts the command line as raw text and removes no quotes from what is passed on.
 * ForwardedArguments takes one argument after another by ArgumentLength and drops those with an
 * unwanted prefix; SuccessorArguments builds on its result. SwitchValue works apart from them,
 * with a plain text search. No state is kept between calls.
 */
#include "launcher/shell/arguments.h"

#include <algorithm>

#include "launcher/shell/product.h"
#include "platform/system.h"

namespace launcher {
namespace {

constexpr std::string_view kBlanks = " \t";

// A blank between double quotes does not end the argument, and an unclosed quote runs to the end
// of the text. For "a b" c the length is 5, quotes included.
std::size_t ArgumentLength(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && kBlanks.find(text[i]) != std::string_view::npos) return i;
  }
  return text.size();
}

}  // namespace

std::string ForwardedArguments(std::string_view commandLine, std::initializer_list<std::string_view> droppedPrefixes) {
  std::string forwarded;
  for (std::size_t start; (start = commandLine.find_first_not_of(kBlanks)) != std::string_view::npos;) {
    commandLine.remove_prefix(start);
    const std::string_view argument = commandLine.substr(0, ArgumentLength(commandLine));
    commandLine.remove_prefix(argument.size());
    if (std::ranges::none_of(droppedPrefixes, [&](std::string_view prefix) { return argument.starts_with(prefix); })) {
      forwarded.append(" ").append(argument);
    }
  }
  return forwarded;
}

std::string SuccessorArguments(std::string_view commandLine) {
  // Cut before the equals sign, the name matches the switch with whatever value it had, so
  // repeated updates leave one such switch, not a growing row.
  const std::string_view updatedFromName = kUpdatedFromSwitch.substr(0, kUpdatedFromSwitch.find('='));
  return ForwardedArguments(commandLine, {updatedFromName, kFirstRunSwitch})
      .append(" ")
      .append(kUpdatedFromSwitch)
      .append(kReleaseVersion);
}

std::string SwitchValue(std::string_view commandLine, std::string_view name) {
  const std::size_t found = commandLine.find(name);
  if (found == std::string_view::npos) return {};
  std::string_view value = commandLine.substr(found + name.size());
  const bool quoted = value.starts_with('"');
  if (quoted) value.remove_prefix(1);
  // When no closing quote or space follows, find returns npos and the value is the rest of the
  // text.
  return std::string(value.substr(0, value.find(quoted ? '"' : ' ')));
}

bool EnvironmentFlag(const char* name) { return platform::GetEnvironment(name) == "1"; }

}  // namespace launcher
