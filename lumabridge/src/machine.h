#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/processor.h"

namespace lumabridge {

// What the log says of the player's computer (D181).
struct Machine {
  std::string brand;
  std::vector<platform::ProcessorCore> cores;
  uint64_t affinityMask = 0;
  int32_t parkedProcessors = -1;
  uint64_t memoryBytes = 0;
};

[[nodiscard]] std::string DescribeMachine(const Machine& machine);
[[nodiscard]] std::string DescribeMachine();
void LogMachine();

// How many logical processors the process may run on, and which.
[[nodiscard]] int32_t ProcessorsInAffinity(uint64_t& mask);
// How many of the mask's processors are parked; -1 when the system does not tell.
[[nodiscard]] int32_t ParkedProcessors(uint64_t mask);

// Processor time in ticks of the time-stamp counter; 0 on failure.
[[nodiscard]] uint64_t ProcessCycleTime();
[[nodiscard]] uint64_t ThreadCycleTime();

}  // namespace lumabridge
