#pragma once

#include <memory>
#include <utility>

#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/executor/frame_timer.h"
#include "lumabridge/src/executor/pass_timer.h"
#include "lumabridge/src/executor/settings.h"
#include "lumabridge/src/post/ambient_occlusion.h"
#include "lumabridge/src/post/antialiasing.h"
#include "lumabridge/src/post/blitter.h"
#include "lumabridge/src/post/display_gamma.h"
#include "lumabridge/src/post/occlusion_queries.h"
#include "lumabridge/src/post/scaling.h"
#include "lumabridge/src/post/temporal/frame_generation.h"
#include "lumabridge/src/post/temporal/overlay_motion.h"
#include "lumabridge/src/post/temporal/upscaler.h"
#include "lumabridge/src/record_queue.h"
#include "lumabridge/src/resources/render_targets.h"
#include "lumabridge/src/resources/resolved_textures.h"

namespace lumabridge {
class DrawPath;
}

namespace lumabridge::renderer {

// The renderer's own passes over the game's images. Their work is recorded like any other use of the context.
struct PostPasses {
  Blitter blitter;
  DisplayGamma gamma;
  AmbientOcclusion ambientOcclusion;
  Antialiasing sceneAntialiasing;
  Antialiasing reducedViewAntialiasing;  // Before the view is scaled up (D174).
  Scaling viewScaling;
  Scaling windowScaling;

  // These use the context directly.
  OcclusionQueries occlusionQueries;
  Upscaler upscaler;
  FrameGeneration frameGeneration;
  OverlayMotion overlayMotion;
  std::optional<ViewInputs> frameGenerationInputs;  // From this frame's upscaled view, until its present.
};

// What the executor keeps on the host's GPU. The device outlives it.
class Host {
 public:
  explicit Host(Device& hostDevice);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Sets up the texture stores and starts the timers, once the start-up decisions are made.
  void Start(const Settings& settings);

  [[nodiscard]] RecordQueue& Queue() { return *device.recordQueue; }

  // A blit through the record stage.
  void Blit(Diligent::ITextureView* source, Blitter::Kind kind, const BlitRect& sourceRect,
            Diligent::ITextureView* target, const BlitRect& targetRect, const BlitOptions& options = {});

  // Whoever binds targets or a pipeline says so, and the next draw binds its own again.
  void ForgetBoundState() { boundStateLost_ = true; }
  [[nodiscard]] bool TakeBoundStateLost() { return std::exchange(boundStateLost_, false); }

  Device& device;
  RenderTargets renderTargets;
  ResolvedTextures resolvedTextures;
  std::unique_ptr<DrawPath> drawPath;  // From the first draw on.
  PostPasses post;
  FrameTimer frameTimer;
  PassTimer passTimer;

 private:
  bool boundStateLost_ = false;
};

}  // namespace lumabridge::renderer
