#pragma once

#include <cstdint>
#include <optional>

#include "lumabridge/src/executor/report.h"

namespace lumabridge::renderer {

// Clocks that only ever advance, read at a report, in ticks of the time-stamp counter; 0 where one can't be read.
struct ProcessorTimes {
  uint64_t elapsed = 0;
  uint64_t process = 0;
  uint64_t rendererThread = 0;
  uint64_t recordThread = 0;
};

// The figures that tell how the game ran on a player's computer, for each report and for the whole run (D181).
class RunMeasures {
 public:
  // The first report only sets the points from which the next is measured.
  void LogMeasured(const Report& report, const ProcessorTimes& now, const TickRate& rate);
  void LogSummary(uint32_t frame, const IntervalHistogram& intervals) const;

 private:
  struct Elapsed {
    double ms = 0;
    double processMs = 0;
    double rendererThreadMs = 0;
    double recordThreadMs = 0;
  };

  static void LogWindow(const Report& report, const Elapsed& elapsed);
  void AddWindow(const Report& report, const Elapsed& elapsed);

  std::optional<ProcessorTimes> previous_;
  uint64_t previousTextureLoads_ = 0;

  uint32_t windows_ = 0;
  uint64_t frames_ = 0;
  double elapsedMs_ = 0;
  double processMs_ = 0;
  double workMs_ = 0;
  double recordThreadMs_ = 0;
  TimedCount gpu_;
  uint64_t framesDropped_ = 0;
  uint64_t drawsSkipped_ = 0;
  uint64_t textureLoads_ = 0;
  uint64_t mostDeviceMemory_ = 0;
};

}  // namespace lumabridge::renderer
