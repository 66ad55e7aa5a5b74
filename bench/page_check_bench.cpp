// Checking pages that the game rewrites with the same bytes may cost at most 1.5 times one XXH3 pass over them.
#include <fmt/format.h>
#include <rex/cvar.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "bench/report.h"
#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/resources/guest_memory.h"

namespace {

using lumabridge::GuestMemory;
using Microseconds = std::chrono::duration<double, std::micro>;

constexpr double kLimit = 1.5;
constexpr uint32_t kAddress = 0x100000;
constexpr int kRewritesToUnwatch = 8;
constexpr int kRounds = 300;

template <typename Action>
Microseconds Time(Action action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::steady_clock::now() - start;
}

// The two are timed in turns, and the best round of each counts, so that other load on the machine falls out.
// False when it did not measure what it should.
bool Measure(bench::Report& report, lumabridge::Device& device, uint32_t length, bool withCopy) {
  rex::cvar::SetFlagByName("lumabridge_compare_unwatched", withCopy ? "true" : "false");
  const auto memory = rex::memory::Memory::Create();
  GuestMemory mirror(*memory, device.renderDevice, *device.recordQueue);
  if (!mirror.Initialize()) return false;
  uint8_t* bytes = memory->TranslateVirtual(rex::memory::kPhysicalViewA0 + kAddress);
  const auto rewrite = [&] { std::memset(bytes, 0x5A, length); };
  const auto request = [&] { mirror.RequestRange(kAddress, length); };
  for (int i = 0; i < kRewritesToUnwatch; ++i) {
    rewrite();
    request();
  }
  (void)mirror.TakeUploadStatistics();

  Microseconds check = Microseconds::max(), hash = Microseconds::max();
  [[maybe_unused]] volatile uint64_t digest = 0;
  for (int round = 0; round < kRounds; ++round) {
    rewrite();
    check = std::min(check, Time(request));
    rewrite();
    hash = std::min(hash, Time([&] { digest = XXH3_64bits(mirror.GuestBytes(kAddress), length); }));
  }

  const lumabridge::UploadStatistics statistics = mirror.TakeUploadStatistics();
  const bool allCompared = statistics.uploads == 0 && statistics.comparedBytes == uint64_t{length} * kRounds;
  report.AtMost(
      fmt::format("Checking {} KB of unchanged pages {}, time", length >> 10, withCopy ? "by copy" : "by hash"),
      "one XXH3 pass", check / hash, kLimit);
  return allCompared;
}

}  // namespace

int main() {
  rex::cvar::SetFlagByName("lumabridge_map_guest_memory", "false");
  // One thread against one thread.
  rex::cvar::SetFlagByName("lumabridge_memory_check_threads", "0");
  lumabridge::Device device;
  if (!device.Create({}, false, 0)) return 1;

  bench::Report report;
  for (const uint32_t length : {256u << 10, 4u << 20}) {
    for (const bool withCopy : {true, false}) {
      if (!Measure(report, device, length, withCopy)) return EXIT_FAILURE;
    }
  }
  return report.ExitCode();
}
