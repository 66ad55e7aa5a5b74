/*
 * Acts on the resolves that separate the game's main 3D view from its post-processing. RoleOf
 * classifies a resolve, EndView finishes the view at the upscale point, and PauseView leaves an
 * unfinished one to the next frame. EndView applies the ambient occlusion first, then either the
 * upscaler or the plain scaling, and last brings the reduced targets to the render scale for the
 * draws that follow. The shared view state carries the targets between these steps, and closing
 * the view clears them.
 */
#include "lumabridge/src/executor/view_end.h"

#include <rex/logging.h>

#include <utility>

namespace lumabridge::renderer {

// The pause test comes first, because a profile with an outer caller of 0 accepts any caller as
// the upscale point and would take the pausing copy for it.
ViewEnd::Role ViewEnd::RoleOf(const Command& resolve, const SurfaceDescription& source) const {
  const Profile& profile = *settings_.profile;
  if (!source.Present() || source.depth || !settings_.IsOutputSize(source.width, source.height) ||
      resolve.callSite != profile.upscale_resolve_caller) {
    return Role::None;
  }
  if (settings_.view.maySpanTwoFrames && resolve.callerSite == profile.view_pause_caller) return Role::Pause;

  const uint32_t caller = profile.upscale_resolve_outer_caller;
  return settings_.view.foundFromDraws && (caller == 0 || caller == resolve.callerSite) ? Role::UpscalePoint
                                                                                        : Role::None;
}

// A paused view that no draw of the second frame reopened is taken up here, otherwise the pair
// would end without its upscaling. Without an open view nothing is done and the result is false.
bool ViewEnd::EndView(const SurfaceDescription& source) {
  if (view_.continued && view_.pause.complete && !view_.open && !view_.done) TakeUpPausedView(source);
  if (!view_.open) return false;

  const PassScope pass(host_.passTimer, PassKind::Upscaler);
  // Apply has to stay the first operand, since it does the work and the rest only decides the
  // counting. With an upscaler or a scaled view the pair is counted further down, so one view is
  // not counted twice.
  if (occlusion_.Apply() && !settings_.view.upscaler && !settings_.view.scaled) CountPairApplication();

  const HostTarget* color = view_.color.target;
  // A view with its own scale is worth enlarging only if its colour really went to a reduced
  // target.
  const bool wanted = !settings_.view.ownScale || (color && color->kind == TargetKind::Reduced);
  bool upscaled = false;
  if (wanted && upscaler_.CanApply()) {
    upscaled = upscaler_.Apply();
  } else {
    upscaler_.Skip();
    upscaled = wanted && settings_.view.scaled && ScaleViewUp();
  }
  if (upscaled) CountPairApplication();
  targets_.CopyReducedTargetsToMain(upscaled ? color : nullptr);
  view_.End();
  // Reading the flag also clears it, so the result holds for one view.
  return std::exchange(view_.scaledViewAntialiased, false);
}

// For a view drawn into a reduced colour target (D174).
bool ViewEnd::ScaleViewUp() {
  // The caller has checked the pointer: a scaled view has its own scale, and then a colour target
  // is required.
  const HostTarget& color = *view_.color.target;
  if (color.samples != 1 || !color.shaderView) return false;
  const HostTarget* main = host_.renderTargets.Get(view_.color.surface, TargetKind::Main);
  if (!main || !main->targetView) return false;

  host_.Queue().Run([&post = host_.post, reduced = color.texture, target = main->targetView,
                     rect = WholeRect({main->width, main->height})](Diligent::IDeviceContext* context) {
    post.reducedViewAntialiasing.Apply(context, RenderTargetView(reduced));
    Diligent::ITextureView* source = ShaderResourceView(reduced);
    // When the chosen filter declines, a plain scaled blit fills the target, so the view reaches
    // the render scale either way.
    if (!post.viewScaling.Apply(context, post.blitter, source, SizeOf(reduced), target, rect)) {
      post.blitter.Blit(context, source, Blitter::Kind::kScaled, WholeRect(SizeOf(reduced)), target, rect);
    }
  });
  host_.ForgetBoundState();
  ++statistics_.view.scaledUp;
  view_.scaledViewAntialiased = host_.post.reducedViewAntialiasing.On();
  return true;
}

void ViewEnd::CountPairApplication() {
  // Pairs are counted only where a view may span two frames, under the frame in which the work was
  // done.
  if (!settings_.view.maySpanTwoFrames) return;
  ViewCounts::Pairs& pairs = statistics_.view.pairs;
  ++(view_.continued ? pairs.appliedInSecondFrame : pairs.appliedWithinOneFrame);
}

// The second frame of a pair drew nothing of the view, so no draw opened it again.
void ViewEnd::TakeUpPausedView(const SurfaceDescription& source) {
  view_.color = {targets_.TargetFor(source), source};
  view_.depth = {targets_.TargetFor(view_.pause.depth), view_.pause.depth};
  if (!view_.depth.target) return;

  // The depth has to be current before the view opens, because EndView goes straight on to the
  // occlusion and the upscaler.
  targets_.CarryColorIntoDepth(view_.depth.surface, *view_.depth.target);
  view_.open = view_.color.target != nullptr;
  if (view_.open) ++statistics_.view.pairs.takenUpAtEnd;
}

// PauseAtCopy notes whether both targets were there before it clears them. No twin has been
// written by an upscaler at this point, so the copy that follows makes no exception.
void ViewEnd::PauseView() {
  view_.PauseAtCopy(settings_.view);
  targets_.CopyReducedTargetsToMain();
  ++statistics_.view.pairs.pauses;
  if (settings_.frameGeneration && frameGenerationLog_.Take()) {
    rex::LogWarning(
        "[lumabridge] frame generation with the view over two frames (D159): the first frame of each pair has no view "
        "to give it, so FidelityFX starts again at every pair and generates no frame; turn the game's split off for "
        "frame generation");
  }
}

}  // namespace lumabridge::renderer
