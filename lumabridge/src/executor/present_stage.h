#pragma once

#include <array>
#include <optional>

#include "lumabridge/src/executor/front_buffer.h"
#include "lumabridge/src/executor/presentation.h"
#include "lumabridge/src/executor/stage.h"

namespace lumabridge {
class Overlay;
}
namespace rex::ui {
class Window;
}

namespace lumabridge::renderer {

// The game's window, and what draws its dialogs.
struct Display {
  rex::ui::Window* window = nullptr;
  Overlay* overlay = nullptr;
};

// Turns a game frame into a frame on the window: at once, from the record thread, at the game's swap (D86), or after
// a generated frame (D123).
class PresentStage : Stage {
 public:
  PresentStage(const Stage& shared, PresentationState& state, Display display)
      : Stage(shared), state_(state), display_(display) {}
  // A recorded present points at this stage.
  ~PresentStage() { host_.Queue().Sync(); }

  void ExecutePresent(const Command& command);

  // Shows the frame that is due among those waiting for their swaps, if any is.
  void PresentSwappedFrames(bool makeRoom, bool checkTime);

 private:
  // An image of the window's size, to be shown later.
  struct FrameImage {
    Diligent::RefCntAutoPtr<Diligent::ITexture> texture;
    Diligent::ITextureView* targetView = nullptr;
    Diligent::ITextureView* shaderView = nullptr;
  };

  void NoteCommandInterval();
  void EndViewFrame();
  [[nodiscard]] bool WaitsForSwap(const Command& command) const;
  [[nodiscard]] bool CanRecord(const Command& command);

  void RecordPresent(const PresentArgs& frontBuffer);
  void PresentFrontBuffer(const PresentArgs& frontBuffer);
  [[nodiscard]] bool DrainDropsFrame();

  void PresentDirectly(const Command& command);
  void PresentWithFrameGeneration(const PresentArgs& frontBuffer);
  void PrepareFrameGeneration();
  [[nodiscard]] Diligent::ITexture* DrawHudLessImage(PresentArgs frontBuffer);
  [[nodiscard]] bool HoldForSwap(const PresentArgs& frontBuffer, uint64_t sequence);
  void EndFrameWithoutWindow();

  [[nodiscard]] bool EnsureFrameImage(FrameImage& image);
  void DrawWindowImage(const PresentArgs& frontBuffer, Diligent::ITextureView* target);
  void DrawOverlay(Diligent::ITextureView* target);
  void CopyToBackBuffer(Diligent::ITextureView* image);
  [[nodiscard]] Diligent::ITextureView* BackBuffer() const;

  void PresentBackBuffer();
  void EndPresent(bool waitForOldFrames, bool shown);
  void EndFrameTimers(double rendererMs, double commandIntervalMs);
  void BeginNextFrame();
  [[nodiscard]] double TakeFrameWorkMs();

  PresentationState& state_;
  Display display_;

  std::array<FrameImage, SwapQueue::kImageCount> swapFrameImages_;
  FrameImage presentedImage_;  // These two are frame generation's inputs.
  FrameImage hudLessImage_;
  std::optional<Clock::time_point> lastGameFrame_;

  // For the pass timer.
  std::optional<Clock::time_point> lastCommand_;
  double commandIntervalMs_ = 0;
  double workMsAtLastPresent_ = 0;
};

}  // namespace lumabridge::renderer
