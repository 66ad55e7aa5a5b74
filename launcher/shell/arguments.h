#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The launcher reads its command line as text (see platform/command_line.h), so that what it passes on stays as typed.
namespace launcher {

inline constexpr std::string_view kOwnSwitchPrefix = "--launcher_";
inline constexpr std::string_view kFirstRunSwitch = "--launcher_first_run";
inline constexpr std::string_view kUpdateUrlSwitch = "--launcher_update_url=";
inline constexpr std::string_view kUpdatedFromSwitch = "--launcher_updated_from=";

// Every argument that begins with none of the prefixes, each after one space and with its quotes intact.
[[nodiscard]] std::string ForwardedArguments(std::string_view commandLine,
                                             std::initializer_list<std::string_view> droppedPrefixes);

// The command line of the launcher that an update has just installed.
[[nodiscard]] std::string SuccessorArguments(std::string_view commandLine);

// What follows the switch, up to a space or between double quotes; empty when the switch is absent.
[[nodiscard]] std::string SwitchValue(std::string_view commandLine, std::string_view name);

// The environment variable is exactly "1".
[[nodiscard]] bool EnvironmentFlag(const char* name);

}  // namespace launcher
