#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// A command line is kept as Windows keeps it, on both systems: one text in which each argument follows a blank and is
// quoted by the rules of CommandLineToArgvW. The program's own name is never part of it.
namespace platform {

// This process's command line, from the blank before its first argument; on Windows exactly as it was given.
std::string CommandLine();
// This process's arguments.
std::vector<std::string> Arguments();

std::string JoinArguments(std::span<const std::string> arguments);
std::vector<std::string> SplitArguments(std::string_view commandLine);

}  // namespace platform
