/*
 * Makes an interpolated frame from the last two the game presented, through one FidelityFX
 * session. Prepare gives the session a view's depth and motion vectors and recreates its context
 * when the sizes change; Generate then passes in the presented picture and returns the image to
 * show first, or null. Both record into the command buffer without Diligent knowing, so each
 * invalidates its cached state afterwards. The flags prepared_ and hasLastFrame_ carry the outcome
 * from step to step, and EndFrame advances the frame id that ties one frame's calls together.
 */
#include "lumabridge/src/post/temporal/frame_generation.h"

#include <Diligent/device_context.h>
#include <rex/logging.h>

#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;

namespace {

constexpr TEXTURE_FORMAT kGeneratedFormat = TEX_FORMAT_RGBA8_UNORM;
constexpr FfxSession::User kUser = FfxSession::User::kFrameGeneration;

}  // namespace

bool FrameGeneration::Load(IRenderDevice* device) {
  device_ = device;
  return session_.Load(device);
}

bool FrameGeneration::CreateContext(ffx::Size display, ffx::Size render) {
  if (!session_.CreateContext(
          ffx::FrameGenerationContextDesc{.displaySize = display,
                                          .maxRenderSize = render,
                                          .backBufferFormat = FfxSurfaceFormat(kUser, kGeneratedFormat)})) {
    return false;
  }
  // The sizes are stored only after success, since Prepare compares against them to see whether
  // the context still fits.
  display_ = display;
  render_ = render;
  // A new context has seen no frame yet, so the next Generate has to reset.
  hasLastFrame_ = false;
  session_.Configure(ffx::DebugConfiguration{session_.MessageCallback(), ffx::DebugConfiguration::kWarnings});
  if (versionLog_.Take()) {
    rex::LogInfo(
        "[lumabridge] frame generation: AMD's {} frame interpolation, the view {}x{}, the picture {}x{} (D123)",
        session_.VersionName(), render.width, render.height, display.width, display.height);
  }
  return true;
}

void FrameGeneration::Prepare(IDeviceContext* context, const ViewInputs& view, ffx::Size display) {
  prepared_ = false;
  if (!session_.Loaded() || !view.depth || !view.motionVectors) return;
  const ffx::Size render = FfxSize(view.depth);
  const bool contextFits = session_.HasContext() && display == display_ && render == render_;
  if (!contextFits && !CreateContext(display, render)) return;

  const VkCommandBuffer commands = BeginFfxDispatch(context, {view.depth, view.motionVectors}, nullptr);
  if (!commands) return;
  const ffx::ReturnCode code =
      session_.Dispatch(ffx::PrepareDispatch{frameId_, commands, FfxView(kUser, view, clock_.NextMs())});
  // The library bound its own pipeline and descriptors in the command buffer, so Diligent has to
  // bind its own again before its next draw.
  context->InvalidateState();

  prepared_ = code == ffx::kOk;
  resetWanted_ = view.reset;
  if (!prepared_ && prepareFailureLog_.Take()) {
    rex::LogError("[lumabridge] frame generation: the prepare pass failed (FidelityFX error {})", code);
  }
}

bool FrameGeneration::EnsureGeneratedFrame() {
  if (!generatedFrame_ || FfxSize(generatedFrame_) != display_) {
    generatedFrame_ = MakeTexture(device_, "Lumabridge generated frame", display_.width, display_.height,
                                  kGeneratedFormat, BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS);
  }
  return generatedFrame_ != nullptr;
}

ITextureView* FrameGeneration::Generate(IDeviceContext* context, ITexture* presented, ITexture* hudLess,
                                        const ffx::Rectangle& picture) {
  // hasLastFrame_ is cleared here and set again only after a successful dispatch, so a frame that
  // leaves early makes the next one reset.
  const bool reset = !std::exchange(hasLastFrame_, false) || resetWanted_;
  // prepared_ is spent as well: one Prepare serves one Generate.
  if (!std::exchange(prepared_, false) || !presented || FfxSize(presented) != display_) {
    ++statistics_.framesWithout;
    return nullptr;
  }
  if (!EnsureGeneratedFrame()) return nullptr;

  session_.Configure(ffx::FrameGenerationConfiguration{.enabled = true,
                                                       .hudLessColor = FfxResource(kUser, hudLess),
                                                       .flags = ffx::FrameGenerationConfiguration::kCallerPresents,
                                                       .generationRect = picture,
                                                       .frameId = frameId_});
  const VkCommandBuffer commands = BeginFfxDispatch(context, {presented, hudLess}, generatedFrame_);
  if (!commands) return nullptr;
  const ffx::ReturnCode code = session_.Dispatch(
      ffx::FrameGenerationDispatch{.commands = commands,
                                   .presentColor = FfxResource(kUser, presented),
                                   .output = FfxResource(kUser, generatedFrame_, ffx::ResourceState::kUnorderedAccess),
                                   .reset = reset,
                                   .generationRect = picture,
                                   .frameId = frameId_});
  context->InvalidateState();

  // From a fresh context, the first frame dispatches with reset and returns null; the second finds
  // hasLastFrame_ set and returns an image, unless its view asks for a reset.
  hasLastFrame_ = code == ffx::kOk;
  if (code != ffx::kOk && dispatchFailureLog_.Take()) {
    rex::LogError("[lumabridge] frame generation: the dispatch failed (FidelityFX error {})", code);
  }
  // After a reset the library has only this frame, and nothing to put before it.
  const bool generated = code == ffx::kOk && !reset;
  ++(generated ? statistics_.generated : statistics_.framesWithout);
  return generated ? generatedFrame_->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE) : nullptr;
}

void FrameGeneration::EndFrame() {
  // Moves once a frame, after Generate, because Prepare and Generate have to pass the same id.
  ++frameId_;
  prepared_ = false;
}

}  // namespace lumabridge
