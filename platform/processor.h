#pragma once

#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

// The computer's processors and memory, and the time that this process has had on them.
namespace platform {

struct ProcessorCore {
  uint32_t efficiencyClass = 0;  // Higher for faster cores; the same for all where they are alike.
  uint32_t logicalProcessors = 0;
};

// Empty when the system does not tell.
std::vector<ProcessorCore> ProcessorCores();

// Masks have one bit for each of the first 64 logical processors. 0 on failure.
uint64_t ProcessAffinityMask();
// The processors that the system keeps idle to save power; nothing where it does not tell.
std::optional<uint64_t> ParkedProcessorMask();

uint64_t PhysicalMemoryBytes();

// Cheap enough to read around every command; its rate has to be measured.
inline uint64_t TimeStampCounter() { return __builtin_ia32_rdtsc(); }

// In ticks of the processor's time-stamp counter; 0 on failure.
uint64_t ProcessCycleTime();
uint64_t ThreadCycleTime();
uint64_t ThreadCycleTime(std::thread& thread);

}  // namespace platform
