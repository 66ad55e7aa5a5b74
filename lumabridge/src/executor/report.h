#pragma once

#include <rex/logging.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "lumabridge/src/capture/command_ring.h"
#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/draw/draw_statistics.h"
#include "lumabridge/src/executor/frame_timer.h"
#include "lumabridge/src/executor/pass_timer.h"
#include "lumabridge/src/executor/settings.h"
#include "lumabridge/src/executor/statistics.h"
#include "lumabridge/src/executor/swap_queue.h"
#include "lumabridge/src/post/occlusion_queries.h"
#include "lumabridge/src/record_queue.h"
#include "lumabridge/src/resources/guest_memory.h"
#include "lumabridge/src/resources/resolved_textures.h"

namespace lumabridge::renderer {

// The draw path's statistics over the frames since the last report.
struct DrawWindow {
  void Add(const DrawStatistics& frame);

  uint32_t frames = 0;
  DrawStatistics lastFrame;
  DrawStatistics sum;  // Only of what the report gives per window.
  uint32_t mostCopies = 0;
  uint32_t mostMotionDraws = 0;
};

// All that one report says. Counts are since the previous report unless noted; what is off or missing is empty.
struct Report {
  struct TextureStore {  // Held now.
    uint64_t count = 0;
    uint64_t bytes = 0;
  };
  struct DeviceMemory {  // Held now, in bytes.
    uint64_t used = 0;
    uint64_t inPages = 0;
    uint32_t pages = 0;
    uint64_t hostVisibleUsed = 0;
    uint64_t hostVisibleInPages = 0;
  };
  struct Antialiasing {
    std::string mode;
    uint32_t applied = 0;
  };
  struct Upscaler {
    std::string name;
    uint32_t applied = 0;
    uint32_t restarts = 0;
    uint32_t restartsAskedFor = 0;  // D158.
    uint32_t evaluatedLate = 0;     // D164.
    uint32_t evaluatedAtOnce = 0;
  };
  struct FrameGeneration {
    uint32_t generated = 0;
    uint32_t framesWithout = 0;
    uint32_t layerDraws = 0;  // D124.
    uint32_t layerDrawsMatched = 0;
  };
  using OcclusionQueries = lumabridge::OcclusionQueries::Statistics;
  struct Ring {
    RingWaitStats roomWaits;
    RingWaitStats signalWaits;
    RingSparedStats spared;
    uint64_t sleeps = 0;
  };

  // Of the frame that ends.
  uint32_t frame = 0;
  uint32_t commands = 0;
  FrameCounts counts;

  TextureStore renderTargets;
  TextureStore resolvedTextures;
  ResolvedTextures::Statistics resolves;
  DrawWindow draws;
  std::optional<DrawPathTotals> drawPath;
  GuestMemoryStatistics mirror;
  std::optional<DeviceMemory> deviceMemory;
  std::optional<PipelineLibraryCounters> pipelineLibraries;
  QueueStateInfo queue;

  ViewCounts view;
  std::optional<Antialiasing> antialiasing;
  std::optional<uint32_t> windowScalings;
  std::optional<Upscaler> upscaler;
  std::optional<FrameGeneration> frameGeneration;
  double gameFrameIntervalMs = 0;
  std::optional<OcclusionQueries> occlusionQueries;

  PresentWindow presents;
  uint32_t framesDropped = 0;
  double workMs = 0;
  FrameTimer::Window gpu;
  std::optional<PassTimes> passes;
  std::optional<SwapQueue::Statistics> swaps;
  std::optional<Ring> ring;
  std::optional<RecordStats> recordThread;
};

// Describes the renderer's work in the log.
void WriteReport(const Settings& settings, const Report& report);

// One line of a report.
template <typename... Args>
void LogFrameLine(uint32_t frame, fmt::format_string<Args...> format, Args&&... arguments) {
  rex::LogInfo("[lumabridge] renderer: frame {}: {}", frame, fmt::format(format, std::forward<Args>(arguments)...));
}

// 0 when there is nothing to divide by.
[[nodiscard]] inline double Per(double total, double count) { return count > 0 ? total / count : 0; }
[[nodiscard]] constexpr uint64_t Megabytes(uint64_t bytes) { return bytes >> 20; }

}  // namespace lumabridge::renderer
