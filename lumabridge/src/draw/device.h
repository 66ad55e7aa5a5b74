#pragma once

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>
#include <Diligent/swap_chain.h>
#include <rex/cvar.h>

#include <atomic>
#include <memory>
#include <string>

#include "lumabridge/src/record_queue.h"
#include "platform/native_window.h"

REX_DECLARE_FLAG(std::string, lumabridge_present_mode);
REX_DECLARE_FLAG(std::string, lumabridge_window_present_mode);
REX_DECLARE_FLAG(bool, lumabridge_dynamic_rendering);
REX_DECLARE_FLAG(std::string, lumabridge_pipeline_library);

namespace lumabridge {

struct QueueStateInfo {
  uint64_t framesEnded = 0;
  uint64_t framesCompleted = 0;
  uint64_t queueNextFence = 0;
  uint64_t queueCompletedFence = 0;
};

struct PipelineLibraryCounters {
  uint32_t partsMade = 0;
  uint32_t partsReused = 0;
  uint32_t linked = 0;
  uint32_t replaced = 0;
  uint32_t madeWhole = 0;  // For want of parts.
};

// The renderer's Vulkan device, its record stage and its swap chain. It ends frames, and keeps the GPU at most two
// frames behind. After Create it belongs to the thread that executes commands; waits are returned in milliseconds.
class Device {
 public:
  // Without a window there is no swap chain. No thread count means four. Logs why it fails.
  [[nodiscard]] bool Create(platform::NativeWindow gameWindow, bool halfFloatShaders, uint32_t shaderCompileThreads);

  // Ends a frame, and shows it when `present` is set.
  double Present(bool waitForOldFrames, bool present);
  double EndFrameWithoutPresent();
  // Wait for the frame two before `frameCounter`, and two before `displayFrameCounter`.
  double WaitForOldFrames();
  double WaitPresentedFrame();

  // Hands the flags' present mode to the swap chain when it has changed (D106, D107, D182).
  void ApplyPresentMode();
  // Both need a swap chain, and are false for a window with no client area.
  [[nodiscard]] bool FitSwapChainToWindow();
  [[nodiscard]] bool WindowMatchesSwapChain() const;
  // True also when it cannot be told.
  [[nodiscard]] bool WindowCoversDisplay() const;

  [[nodiscard]] QueueStateInfo QueueState();
  // Names the GPU and its driver, for pipelines prepared ahead of play.
  [[nodiscard]] std::string DriverKey() const;
  [[nodiscard]] PipelineLibraryCounters PipelineLibraryStatistics() const;

  platform::NativeWindow window;
  bool hasDynamicRendering = false;   // D130
  bool pipelineLibraries = false;     // Game pipelines are linked from parts (D132).
  uint32_t maxViewportWidth = 16384;  // D134
  uint32_t maxViewportHeight = 16384;

  // Released from the last to the first.
  Diligent::RefCntAutoPtr<Diligent::IRenderDevice> renderDevice;
  Diligent::RefCntAutoPtr<Diligent::IDeviceContext> context;
  std::unique_ptr<RecordQueue> recordQueue;
  Diligent::RefCntAutoPtr<Diligent::ISwapChain> swapChain;
  Diligent::RefCntAutoPtr<Diligent::IFence> frameFence;  // Takes each value of `frameCounter` in turn.

  std::atomic<uint64_t> frameCounter = 0;         // Frames ended here.
  std::atomic<uint64_t> displayFrameCounter = 0;  // Frames ended by the command executor, which counts them itself.

  int32_t coverCheckCountdown = 0;  // Presents until WindowCoversDisplay is asked again.
  bool windowCoversDisplay = true;
  std::string appliedPresentMode;
  bool presentModeApplied = false;
  bool forceVsync = false;  // For frame generation, whatever the flags say.

 private:
  bool CreateSwapChain();
  void SignalFrameEnd();
  void FinishFrameUnshown();
  double WaitTwoFramesBefore(uint64_t frame);
};

[[nodiscard]] bool HasSampleRateShading(Diligent::IRenderDevice* device);

}  // namespace lumabridge
