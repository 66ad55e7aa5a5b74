/*
 * Describes the processors and memory through sysconf, sysfs and the scheduler, and reports the
 * processor time used in time-stamp counter ticks. The three cycle-time functions pick a clock and
 * hand it to CycleTime, which scales its seconds by the rate from TicksPerSecond. The first
 * successful reading therefore also pays for the measurement, about 2 ms of sleep.
 */
#include "platform/processor.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <x86intrin.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

namespace platform {
namespace {

constexpr int kMaskBits = 64;

// The system counts processor time in seconds, so the counter's rate is measured, once.
double TicksPerSecond() {
  static const double rate = [] {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t startTicks = __rdtsc();
    // The sleep may overshoot, so the time that really passed is the divisor: 6,000,000 ticks in
    // 0.002 s make 3e9 per second. Both ends read the clock first and the counter second, so the
    // gap between the reads largely cancels out.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(__rdtsc() - startTicks) / elapsed.count();
  }();
  return rate;
}

uint64_t CycleTime(clockid_t clock) {
  timespec time{};
  if (clock_gettime(clock, &time) != 0) return 0;
  const std::chrono::duration<double> used = std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
  return static_cast<uint64_t>(used.count() * TicksPerSecond());
}

}  // namespace

std::vector<ProcessorCore> ProcessorCores() {
  // The logical processors of one core all list the same siblings.
  std::map<std::string, uint32_t> processorsBySiblings;
  const long processorCount = sysconf(_SC_NPROCESSORS_CONF);
  for (long i = 0; i < processorCount; ++i) {
    // Processors 0 and 4 of one core both read "0,4", which makes one entry with a count of 2. A
    // processor whose file can't be read is left out.
    std::ifstream file("/sys/devices/system/cpu/cpu" + std::to_string(i) + "/topology/thread_siblings_list");
    if (std::string siblings; file >> siblings) ++processorsBySiblings[siblings];
  }
  std::vector<ProcessorCore> cores;
  cores.reserve(processorsBySiblings.size());
  for (const auto& [siblings, count] : processorsBySiblings) cores.push_back({.logicalProcessors = count});
  return cores;
}

uint64_t ProcessAffinityMask() {
  cpu_set_t set;
  // Linux keeps affinity per thread, and the process id stands for the main thread.
  if (sched_getaffinity(getpid(), sizeof set, &set) != 0) return 0;
  uint64_t mask = 0;
  for (int i = 0; i < kMaskBits; ++i) {
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  }
  return mask;
}

std::optional<uint64_t> ParkedProcessorMask() { return std::nullopt; }

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  return pages > 0 ? static_cast<uint64_t>(pages) * sysconf(_SC_PAGESIZE) : 0;
}

uint64_t ProcessCycleTime() { return CycleTime(CLOCK_PROCESS_CPUTIME_ID); }

uint64_t ThreadCycleTime() { return CycleTime(CLOCK_THREAD_CPUTIME_ID); }

uint64_t ThreadCycleTime(std::thread& thread) {
  // The thread must still be joinable, since its handle names no thread after a join or detach.
  clockid_t clock;
  return pthread_getcpuclockid(thread.native_handle(), &clock) == 0 ? CycleTime(clock) : 0;
}

}  // namespace platform
