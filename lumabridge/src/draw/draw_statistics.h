#pragma once

#include <algorithm>
#include <cstdint>

namespace lumabridge {

// How often something took place, and how long it took.
struct TimedCount {
  uint32_t count = 0;
  double ms = 0;
  double maxMs = 0;

  void Add(double elapsedMs) { *this += {1, elapsedMs, elapsedMs}; }
  TimedCount& operator+=(const TimedCount& other) {
    count += other.count;
    ms += other.ms;
    maxMs = std::max(maxMs, other.maxMs);
    return *this;
  }
};

// The draw path's counters of one frame.
struct DrawStatistics {
  uint32_t draws = 0;
  uint32_t drawn = 0;
  uint32_t withoutTargets = 0;
  uint32_t failed = 0;
  uint32_t skippedForShader = 0;
  uint32_t skippedForPipeline = 0;
  TimedCount offscreenWaits;            // D101.
  uint32_t steadyPassesNotWaiting = 0;  // D126.

  uint32_t texturesResolved = 0;
  uint32_t texturesGuest = 0;
  uint32_t texturesPlaceholder = 0;
  uint32_t texturesPlaceholderOtherDimension = 0;
  uint32_t bindingsSet = 0;
  uint32_t commits = 0;
  uint32_t bindingSetsCreated = 0;  // D111.
  uint32_t bindingSetsKept = 0;     // Held now.

  uint32_t uploadCopies = 0;
  uint32_t copiesWithoutBarrier = 0;  // D149.
  uint32_t inlineDataRestored = 0;
  uint64_t uploadedBytes = 0;
  uint64_t unchangedBytes = 0;
  uint64_t comparedBytes = 0;       // Of unwatched pages (D97).
  uint32_t unwatchedPages = 0;      // Unwatched now.
  uint64_t cpuCopyBytes = 0;        // Held now (D110).
  uint32_t uploadAheadBatches = 0;  // D98.
  uint32_t uploadAheadDraws = 0;

  uint32_t motionMatched = 0;  // D48.
  uint32_t motionMoved = 0;
  uint32_t motionDraws = 0;
  uint32_t motionCameraDraws = 0;

  uint32_t specializableDraws = 0;  // D146.
  uint32_t specializedDraws = 0;
  TimedCount shaderAnalyses;
  TimedCount translationsMade;
  TimedCount pipelinesCreated;
};

// What the draw path holds now, or has done since the start.
struct DrawPathTotals {
  uint64_t shaders = 0;
  uint64_t pipelines = 0;
  uint64_t specializedShaders = 0;
  uint64_t specializedPipelines = 0;
  uint64_t textureLoads = 0;
  uint64_t textureLoadBytes = 0;
  uint64_t textureLoadsSkipped = 0;
  uint64_t texturesNotCreated = 0;
  uint64_t hostTextures = 0;
  uint64_t hostTextureBytes = 0;
};

}  // namespace lumabridge
