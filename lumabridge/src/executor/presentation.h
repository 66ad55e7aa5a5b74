#pragma once

#include <Diligent/texture.h>

#include <atomic>
#include <cstdint>

#include "lumabridge/src/executor/statistics.h"
#include "lumabridge/src/executor/swap_queue.h"

namespace lumabridge::renderer {

// The scene before the game drew its HUD over it, from which frame generation tells the two apart.
struct HudLessScene {
  Diligent::RefCntAutoPtr<Diligent::ITexture> texture;
  bool ready = false;  // Copied in this frame.
};

// With V-Sync, one late frame leaves the display's queue a frame too deep for good, although the GPU has time to
// spare. Leaving one frame out ends that latency (D172).
class DisplayQueueDrain {
 public:
  struct Present {
    bool vsync = false;
    bool previousFrameFinished = false;
    double intervalMs = 0;  // Both smoothed; 0 while unknown.
    double gpuMs = 0;
  };

  // For whichever thread presents.
  [[nodiscard]] bool ShouldDrop(const Present& present) {
    streak_ = present.vsync && !present.previousFrameFinished ? streak_ + 1 : 0;
    if (streak_ < kStreakToDrop) return false;
    streak_ = 0;
    return present.gpuMs > 0 && present.gpuMs < kBusyShare * present.intervalMs;
  }

  std::atomic<bool> on = false;

 private:
  static constexpr uint32_t kStreakToDrop = 16;
  static constexpr double kBusyShare = 0.8;

  uint32_t streak_ = 0;
};

// What the present shares with the resolves and the frame end.
struct PresentationState {
  HudLessScene hudLessScene;
  DisplayQueueDrain drain;
  SmoothedTime gameFrameInterval{16.7};  // Between the frames that reach frame generation.
  SwapQueue swapQueue;
};

}  // namespace lumabridge::renderer
