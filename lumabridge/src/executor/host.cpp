/*
 * Sets up and tears down what the executor keeps on the GPU, and offers a blit that goes through
 * the record queue. Start creates the texture stores first, then opens the first timed frame with
 * direct use of the context.
 */
#include "lumabridge/src/executor/host.h"
#include "lumabridge/src/draw/draw_path.h"

namespace lumabridge::renderer {

Host::Host(Device& hostDevice) : device(hostDevice) {}

// Recorded operations point at the members.
Host::~Host() { Queue().Sync(); }

void Host::Start(const Settings& settings) {
  renderTargets.Initialize(device.renderDevice, settings.scales);
  resolvedTextures.Initialize(device.renderDevice, settings.scales);

  const RecordQueue::DirectScope direct(Queue());
  frameTimer.Initialize(device.renderDevice);
  frameTimer.Begin(device.context);
  passTimer.Initialize(device.renderDevice, Queue());
  passTimer.BeginFrame();
}

void Host::Blit(Diligent::ITextureView* source, Blitter::Kind kind, const BlitRect& sourceRect,
                Diligent::ITextureView* target, const BlitRect& targetRect, const BlitOptions& options) {
  // The operation may run after this call returns, so the rectangles and options are copied. The
  // views are captured as bare pointers and have to live until it has run.
  Queue().Run([=, &blitter = post.blitter](Diligent::IDeviceContext* context) {
    blitter.Blit(context, source, kind, sourceRect, target, targetRect, options);
  });
  ForgetBoundState();
}

}  // namespace lumabridge::renderer
