#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "tests/support/files.h"

namespace bench {

// What a callgrind profile charges to calls from elsewhere into the Vulkan loader and driver, with all that they call.
inline uint64_t DriverInstructions(const std::string& profile) {
  uint64_t total = 0;
  bool inDriver = false;
  bool callsDriver = false;
  std::istringstream lines(profile);
  for (std::string line; std::getline(lines, line);) {
    const bool namesDriver = line.find("/libvulkan") != std::string::npos;
    if (line.starts_with("ob=")) inDriver = namesDriver;
    if (line.starts_with("cob=")) callsDriver = namesDriver;
    if (!line.starts_with("calls=")) continue;
    std::getline(lines, line);  // The call's position and its cost.
    if (callsDriver && !inDriver) total += std::strtoull(line.c_str() + line.rfind(' '), nullptr, 10);
    callsDriver = false;
  }
  return total;
}

// Runs this program again under callgrind, and gives the instructions that it spent outside the driver between its uses
// of CALLGRIND_TOGGLE_COLLECT; 0 when that failed.
inline uint64_t CountInstructions(std::string_view argument) {
  const test::TempFolder folder;
  const std::filesystem::path output = folder / "callgrind.out";
  const std::string command = fmt::format(
      "valgrind -q --tool=callgrind --collect-atstart=no --compress-strings=no --callgrind-out-file='{}' '{}' {}",
      output.string(), platform::ExecutablePath().string(), argument);
  if (std::system(command.c_str()) != 0) return 0;
  constexpr std::string_view kTotals = "\ntotals: ";
  const std::string profile = test::ReadFile(output);
  return std::stoull(profile.substr(profile.rfind(kTotals) + kTotals.size())) - DriverInstructions(profile);
}

}  // namespace bench
