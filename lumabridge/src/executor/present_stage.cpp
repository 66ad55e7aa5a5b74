/*
 * Carries out present commands and closes the GPU frame around each present. ExecutePresent takes
 * one of two ways: the present is recorded for the record thread, or the queue is entered directly
 * on this thread. The direct way covers frame generation, images held back for a swap, and a
 * window that cannot be drawn to. Presents end in EndPresent, which stops the timers, presents,
 * and starts the next frame; EndFrameWithoutWindow does the same without showing anything. The
 * back buffer is fetched anew for each use, as it can change with every present.
 */
#include "lumabridge/src/executor/present_stage.h"

#include <Diligent/device_context.h>
#include <Diligent/fence.h>
#include <Diligent/swap_chain.h>

#include <utility>

#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/executor/guest_rect.h"
#include "lumabridge/src/post/overlay.h"

namespace lumabridge::renderer {

using namespace Diligent;

void PresentStage::ExecutePresent(const Command& command) {
  if (host_.passTimer.On()) NoteCommandInterval();
  EndViewFrame();
  if (CanRecord(command)) {
    // The lookup happens here, before recording, because it uses the texture store, which the
    // record thread must leave alone.
    RecordPresent(FindFrontBuffer(command, host_.resolvedTextures));
  } else {
    PresentDirectly(command);
  }
  // The inputs belong to this frame's view and must not serve the next frame if that one has none.
  host_.post.frameGenerationInputs.reset();
  // The recorded way does not report the lost bindings itself, so it is done here for both.
  host_.ForgetBoundState();
}

void PresentStage::NoteCommandInterval() {
  const Clock::time_point now = Clock::now();
  // The first command has no predecessor and gives an interval of 0, which the pass timer leaves
  // out of its sums.
  commandIntervalMs_ = Milliseconds(now - std::exchange(lastCommand_, now).value_or(now));
}

void PresentStage::EndViewFrame() {
  targets_.CopyReducedTargetsToMain();
  // EndFrame is always called; the jitter moves on only when it returns true and an upscaler is
  // on.
  if (view_.EndFrame(settings_.view) && settings_.view.upscaler) host_.post.upscaler.NextJitter();
}

bool PresentStage::WaitsForSwap(const Command& command) const {
  return settings_.presentWithSwaps && command.presentSequence != 0;
}

bool PresentStage::CanRecord(const Command& command) {
  // Anything that needs this thread at present time rules recording out. The swap queue must be
  // empty too, or a new frame could overtake an image still held there.
  return host_.Queue().Threaded() && !settings_.frameGeneration && !WaitsForSwap(command) && state_.swapQueue.Empty() &&
         host_.device.WindowMatchesSwapChain();
}

// This thread goes on with the next frame while the record thread presents, and waits only for the GPU.
void PresentStage::RecordPresent(const PresentArgs& frontBuffer) {
  ++host_.device.displayFrameCounter;
  // The front buffer's description is captured by value, as this function may return before the
  // operation runs.
  host_.Queue().Run([this, frontBuffer](IDeviceContext*) { PresentFrontBuffer(frontBuffer); });
  // Hands the work over before the wait below, which depends on frames being presented.
  host_.Queue().Flush();
  statistics_.presents.NoteGpuWait(host_.device.WaitPresentedFrame());
}

// On the record thread, so it touches nothing of the view or of the texture stores.
void PresentStage::PresentFrontBuffer(const PresentArgs& frontBuffer) {
  const bool dropped = DrainDropsFrame();
  if (dropped) {
    statistics_.presents.NoteDroppedFrame();
  } else {
    DrawWindowImage(frontBuffer, BackBuffer());
  }
  // A dropped frame still goes through EndPresent, so its timers end and the next frame begins.
  EndPresent(/*waitForOldFrames=*/false, /*shown=*/!dropped);
}

bool PresentStage::DrainDropsFrame() {
  const Device& device = host_.device;
  // The previous frame counts as finished once the fence has reached the device's frame counter.
  return state_.drain.on && state_.drain.ShouldDrop(
                                {.vsync = device.forceVsync || device.appliedPresentMode == "vsync",
                                 .previousFrameFinished = device.frameFence->GetCompletedValue() >= device.frameCounter,
                                 .intervalMs = statistics_.presents.SmoothedIntervalMs(),
                                 .gpuMs = host_.frameTimer.SmoothedMs()});
}

void PresentStage::PresentDirectly(const Command& command) {
  const RecordQueue::DirectScope direct(host_.Queue());
  const bool waitsForSwap = WaitsForSwap(command);
  // Makes room in the queue before this command's image is added.
  if (waitsForSwap) PresentSwappedFrames(/*makeRoom=*/true, /*checkTime=*/true);
  // Comes before the front buffer is drawn, because the frame images and the letterbox take their
  // size from the swap chain.
  if (!host_.device.FitSwapChainToWindow()) {
    EndFrameWithoutWindow();
    return;
  }

  const PresentArgs frontBuffer = FindFrontBuffer(command, host_.resolvedTextures);
  // If the frame image cannot be made, the frame is presented the ordinary way below.
  if (settings_.frameGeneration && !waitsForSwap && EnsureFrameImage(presentedImage_)) {
    PresentWithFrameGeneration(frontBuffer);
    return;
  }
  host_.passTimer.MarkPass({.kind = PassKind::Present});
  // When this returns true the image is waiting in the queue, and this command presents nothing
  // more of its own. If no image could be made, the frame is shown at once.
  if (waitsForSwap && HoldForSwap(frontBuffer, command.presentSequence)) return;
  DrawWindowImage(frontBuffer, BackBuffer());
  PresentBackBuffer();
}

void PresentStage::PresentWithFrameGeneration(const PresentArgs& frontBuffer) {
  PrepareFrameGeneration();
  // Drawn without the overlay, which would otherwise become part of what the generator works from.
  // It is added to each back buffer below.
  const BlitRect picture = DrawFrontBuffer(host_.device.context, host_.post, frontBuffer, presentedImage_.targetView);
  ITexture* hudLess = DrawHudLessImage(frontBuffer);

  const Clock::time_point now = Clock::now();
  // A gap of kStallMs or more is left out of the average, but the clock restarts from this frame
  // either way.
  if (const auto last = std::exchange(lastGameFrame_, now); last && Milliseconds(now - *last) < kStallMs) {
    state_.gameFrameInterval.Add(Milliseconds(now - *last));
  }

  FrameGeneration& generation = host_.post.frameGeneration;
  ITextureView* generated = generation.Generate(
      host_.device.context, presentedImage_.texture, hudLess,
      {picture.x, picture.y, static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height)});
  // The generated image goes out first, then the game's own, so a frame with a generated image
  // makes two presents. When none was generated, only the second is shown.
  for (ITextureView* image : {generated, presentedImage_.shaderView}) {
    if (!image) continue;
    CopyToBackBuffer(image);
    DrawOverlay(BackBuffer());
    PresentBackBuffer();
  }
  generation.EndFrame();
}

void PresentStage::PrepareFrameGeneration() {
  PostPasses& post = host_.post;
  const std::optional<ViewInputs>& inputs = post.frameGenerationInputs;
  if (!inputs) {
    // Without inputs from this frame's view, overlay motion must not be carried over from an
    // earlier one.
    post.overlayMotion.Clear();
    return;
  }
  if (const Profile& profile = *settings_.profile; profile.overlay_motion) {
    // Runs before Prepare, which takes the inputs holding the motion vectors passed here.
    post.overlayMotion.Draw(host_.device.renderDevice, host_.device.context, inputs->motionVectors, inputs->depth,
                            profile.output_width, profile.output_height, profile.overlay_motion_callback);
  }
  post.frameGeneration.Prepare(host_.device.context, *inputs, FfxSize(presentedImage_.texture));
}

// Null when this frame has no copy of the scene.
ITexture* PresentStage::DrawHudLessImage(PresentArgs frontBuffer) {
  HudLessScene& scene = state_.hudLessScene;
  // The flag is cleared before the other tests, so a copy that cannot be used now is not taken for
  // a later frame's scene.
  if (!std::exchange(scene.ready, false) || !frontBuffer.view || !EnsureFrameImage(hudLessImage_)) return nullptr;
  // The parameter is a copy. Only view and size are replaced; format and swizzle stay, so the
  // scene goes through the same gamma handling as the finished image.
  frontBuffer.view = scene.texture->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE);
  frontBuffer.size = SizeOf(scene.texture);
  DrawFrontBuffer(host_.device.context, host_.post, frontBuffer, hudLessImage_.targetView);
  return hudLessImage_.texture;
}

bool PresentStage::HoldForSwap(const PresentArgs& frontBuffer, uint64_t sequence) {
  const size_t index = state_.swapQueue.NextImage();
  FrameImage& image = swapFrameImages_[index];
  if (!EnsureFrameImage(image)) return false;

  DrawWindowImage(frontBuffer, image.targetView);
  // The image is queued with its sequence number and the current time, which PopDue can weigh to
  // decide when it is due. The overlay is already drawn in.
  state_.swapQueue.Push(sequence, index, Clock::now());
  PresentSwappedFrames(/*makeRoom=*/false, /*checkTime=*/true);
  return true;
}

void PresentStage::PresentSwappedFrames(bool makeRoom, bool checkTime) {
  // Without checkTime no time is passed, so age plays no part in the choice. At most one image is
  // presented per call.
  const std::optional<size_t> index =
      state_.swapQueue.PopDue(makeRoom, checkTime ? std::optional(Clock::now()) : std::nullopt);
  if (!index) return;

  const RecordQueue::DirectScope direct(host_.Queue());
  CopyToBackBuffer(swapFrameImages_[*index].shaderView);
  PresentBackBuffer();
}

// A minimised window shows nothing, but the game's frames go on and their resources have to be released.
void PresentStage::EndFrameWithoutWindow() {
  host_.post.overlayMotion.Clear();
  // No present took place, so work and interval are given as 0.
  EndFrameTimers(0, 0);
  ++host_.device.displayFrameCounter;
  host_.device.EndFrameWithoutPresent();
  BeginNextFrame();
}

bool PresentStage::EnsureFrameImage(FrameImage& image) {
  const SwapChainDesc& window = host_.device.swapChain->GetDesc();
  // A frame image is kept until the window's size changes.
  if (image.texture && SizeOf(image.texture) == Extent{window.Width, window.Height}) return true;

  // Drops the old texture and views first, so a failure leaves an empty image and the next call
  // tries again.
  image = {};
  image.texture = MakeTexture(host_.device.renderDevice, "Lumabridge frame image", window.Width, window.Height,
                              window.ColorBufferFormat, BIND_SHADER_RESOURCE | BIND_RENDER_TARGET);
  if (!image.texture) return false;
  image.targetView = image.texture->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET);
  image.shaderView = image.texture->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE);
  return true;
}

void PresentStage::DrawWindowImage(const PresentArgs& frontBuffer, ITextureView* target) {
  DrawFrontBuffer(host_.device.context, host_.post, frontBuffer, target);
  DrawOverlay(target);
}

void PresentStage::DrawOverlay(ITextureView* target) {
  const Extent size = SizeOf(target->GetTexture());
  display_.overlay->Present(host_.device.context, target, size.width, size.height, display_.window);
}

// The window may have changed its size since the image was drawn.
void PresentStage::CopyToBackBuffer(ITextureView* image) {
  const Extent from = SizeOf(image->GetTexture());
  const Extent to = SizeOf(BackBuffer()->GetTexture());
  // Equal sizes need only a plain copy; otherwise the image is stretched over the whole back
  // buffer.
  host_.Blit(image, from == to ? Blitter::Kind::kColor : Blitter::Kind::kScaled, WholeRect(from), BackBuffer(),
             WholeRect(to));
}

ITextureView* PresentStage::BackBuffer() const { return host_.device.swapChain->GetCurrentBackBufferRTV(); }

// Ends a present that was not recorded.
void PresentStage::PresentBackBuffer() {
  ++host_.device.displayFrameCounter;
  EndPresent(/*waitForOldFrames=*/true, /*shown=*/true);
  host_.ForgetBoundState();
}

// The timers stop before the present and start after it, so each measured frame runs from one
// present to the next. The recorded way passes waitForOldFrames as false, because RecordPresent
// does that waiting on the executing thread.
void PresentStage::EndPresent(bool waitForOldFrames, bool shown) {
  // The pass timer is never on together with the record thread.
  EndFrameTimers(host_.passTimer.On() ? TakeFrameWorkMs() : 0, commandIntervalMs_);
  const double waitMs = host_.device.Present(waitForOldFrames, shown);
  BeginNextFrame();
  statistics_.presents.NoteGpuWait(waitMs);
  statistics_.presents.NotePresent(Clock::now());
}

void PresentStage::EndFrameTimers(double rendererMs, double commandIntervalMs) {
  host_.passTimer.EndFrame(rendererMs, commandIntervalMs);
  host_.frameTimer.End(host_.device.context);
}

void PresentStage::BeginNextFrame() {
  host_.frameTimer.Begin(host_.device.context);
  host_.passTimer.BeginFrame();
  if (settings_.view.upscaler) {
    // Gives the upscaler's late work a pass of its own inside the new frame, so BeginFrame has to
    // come first.
    const PassScope pass(host_.passTimer, PassKind::Upscaler);
    host_.post.upscaler.EvaluateLate(host_.device.context);
  }
}

// The running total starts again at every report.
double PresentStage::TakeFrameWorkMs() {
  const double total = statistics_.WorkMs();
  const double before = std::exchange(workMsAtLastPresent_, total);
  // If the total was 100 ms and is now 116, the frame took 16. If a report has reset it and it now
  // stands at 9, it is below the old value and all 9 belong to this frame.
  return total < before ? total : total - before;
}

}  // namespace lumabridge::renderer
