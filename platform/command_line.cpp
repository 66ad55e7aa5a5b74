/*
 * Turns a list of arguments into one command line and back, by the Windows quoting rules.
 * JoinArguments writes a blank before each argument and quotes what needs it. SplitArguments skips
 * blanks and lets TakeArgument eat one argument from the front of the same view, so a joined line
 * splits into the list it came from.
 */
#include "platform/command_line.h"

namespace platform {
namespace {

// Backslashes are ordinary characters except before a double quote, where each pair stands for one.
void AppendQuoted(std::string& line, std::string_view argument) {
  line += '"';
  size_t backslashes = 0;
  for (const char c : argument) {
    // The run is already written once, so a backslash and a quote become three backslashes and the
    // quote.
    if (c == '"') line.append(backslashes + 1, '\\');
    backslashes = c == '\\' ? backslashes + 1 : 0;
    line += c;
  }
  // Doubled, or the last one would escape the closing quote.
  line.append(backslashes, '\\');
  line += '"';
}

std::string TakeArgument(std::string_view& line) {
  std::string argument;
  bool quoted = false;
  size_t backslashes = 0;
  for (; !line.empty() && (quoted || (line[0] != ' ' && line[0] != '\t')); line.remove_prefix(1)) {
    if (line[0] != '"') {
      backslashes = line[0] == '\\' ? backslashes + 1 : 0;
      argument += line[0];
      continue;
    }
    // Each pair shrinks to one, and an odd one out escapes the quote: of three, one stays.
    argument.resize(argument.size() - (backslashes + 1) / 2);
    if (backslashes % 2 == 1) {
      argument += '"';
    } else if (quoted && line.starts_with("\"\"")) {
      // A doubled quote inside quotes gives one quote and ends the quoted part.
      argument += '"';
      line.remove_prefix(1);
      quoted = false;
    } else {
      quoted = !quoted;
    }
    backslashes = 0;
  }
  return argument;
}

// "--name=two words" is written --name="two words", so that it still begins with its name.
size_t PlainPrefixLength(std::string_view argument) {
  const size_t special = argument.find_first_of("= \t\"\\");
  return argument.starts_with("--") && special != std::string_view::npos && argument[special] == '=' ? special + 1 : 0;
}

}  // namespace

std::vector<std::string> Arguments() { return SplitArguments(CommandLine()); }

std::string JoinArguments(std::span<const std::string> arguments) {
  std::string line;
  for (const std::string_view argument : arguments) {
    line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
      line += argument;
    } else {
      const size_t plain = PlainPrefixLength(argument);
      line += argument.substr(0, plain);
      AppendQuoted(line, argument.substr(plain));
    }
  }
  return line;
}

std::vector<std::string> SplitArguments(std::string_view commandLine) {
  std::vector<std::string> arguments;
  for (size_t start; (start = commandLine.find_first_not_of(" \t")) != std::string_view::npos;) {
    commandLine.remove_prefix(start);
    arguments.push_back(TakeArgument(commandLine));
  }
  return arguments;
}

}  // namespace platform
