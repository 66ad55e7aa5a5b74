/*
 * Collects facts about the processor, its cores, the process's affinity and the memory, and turns
 * them into one line for the log. DescribeMachine without arguments gathers them and hands them to
 * the overload that only formats. The rest passes on, or counts the bits of, what the platform
 * layer reports.
 */
#include "lumabridge/src/machine.h"

#include <cpuid.h>
#include <fmt/ranges.h>
#include <rex/logging.h>

#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <string_view>

namespace lumabridge {
namespace {

constexpr double kBytesPerGigabyte = 1 << 30;

// The brand is 48 bytes of text, spread in order over four registers of three cpuid leaves, so the
// registers stored side by side read as one string. Empty if a leaf is not supported.
std::string ProcessorBrand() {
  constexpr unsigned kFirstBrandLeaf = 0x80000002;
  std::array<std::array<unsigned, 4>, 3> leaves{};
  for (unsigned i = 0; i < leaves.size(); ++i) {
    auto& [a, b, c, d] = leaves[i];
    if (!__get_cpuid(kFirstBrandLeaf + i, &a, &b, &c, &d)) return {};
  }
  const auto* text = reinterpret_cast<const char*>(leaves.data());
  // The bound matters: a brand that fills all 48 bytes has no terminating zero.
  return {text, strnlen(text, sizeof leaves)};
}

// Trims spaces at both ends: for "  CPU " first is 2 and the last letter is at 4, so 3 characters
// are kept.
std::string_view BrandText(std::string_view brand) {
  const size_t first = brand.find_first_not_of(' ');
  if (first == std::string_view::npos) return "an unknown processor";
  return brand.substr(first, brand.find_last_not_of(' ') + 1 - first);
}

// Empty unless the processor mixes kinds of cores.
std::string ClassesText(const std::vector<platform::ProcessorCore>& cores) {
  struct Totals {
    uint32_t cores = 0;
    uint32_t logicalProcessors = 0;
  };
  // Sorted by class number, so the text lists the lowest class first.
  std::map<uint32_t, Totals> classes;
  for (const platform::ProcessorCore& core : cores) {
    ++classes[core.efficiencyClass].cores;
    classes[core.efficiencyClass].logicalProcessors += core.logicalProcessors;
  }
  if (classes.size() < 2) return {};

  std::vector<std::string> texts;
  texts.reserve(classes.size());
  for (const auto& [number, totals] : classes) {
    texts.push_back(fmt::format("{} of efficiency class {} with {} logical processors", totals.cores, number,
                                totals.logicalProcessors));
  }
  return fmt::format(" ({})", fmt::join(texts, ", "));
}

}  // namespace

std::string DescribeMachine(const Machine& machine) {
  uint32_t logicalProcessors = 0;
  for (const platform::ProcessorCore& core : machine.cores) logicalProcessors += core.logicalProcessors;
  return fmt::format(
      "{}, {} cores{} and {} logical processors; the process on {} of them (mask {:#x}, {} parked now); {:.1f} GB of "
      "memory",
      BrandText(machine.brand), machine.cores.size(), ClassesText(machine.cores), logicalProcessors,
      std::popcount(machine.affinityMask), machine.affinityMask,
      machine.parkedProcessors < 0 ? "unknown how many" : fmt::to_string(machine.parkedProcessors),
      static_cast<double>(machine.memoryBytes) / kBytesPerGigabyte);
}

std::string DescribeMachine() {
  // Read once, so that the mask and the parked count in the text agree.
  const uint64_t mask = platform::ProcessAffinityMask();
  return DescribeMachine(
      {ProcessorBrand(), platform::ProcessorCores(), mask, ParkedProcessors(mask), platform::PhysicalMemoryBytes()});
}

void LogMachine() { rex::LogInfo("[lumabridge] machine (D181): {}", DescribeMachine()); }

int32_t ProcessorsInAffinity(uint64_t& mask) {
  mask = platform::ProcessAffinityMask();
  return std::popcount(mask);
}

// Parked processors outside the mask do not count: parked 0b1100 with mask 0b0110 gives 1.
int32_t ParkedProcessors(uint64_t mask) {
  const std::optional<uint64_t> parked = platform::ParkedProcessorMask();
  return parked ? std::popcount(*parked & mask) : -1;
}

uint64_t ProcessCycleTime() { return platform::ProcessCycleTime(); }

uint64_t ThreadCycleTime() { return platform::ThreadCycleTime(); }

}  // namespace lumabridge
