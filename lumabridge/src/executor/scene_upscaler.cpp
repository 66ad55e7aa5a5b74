/*
 * Starts the upscaler and frame generation from the flags, then runs them over the main view once
 * it is drawn. SetUpUpscaler must come first, as frame generation is decided from settings it
 * leaves behind. At the end of a view, CanApply guards Apply, and Skip stands in for a view left
 * alone; both Apply and Skip close the camera vote, so votes stay with their own view. Apply
 * passes colour, depth and the voted matrix to the upscaler, which draws object motion through a
 * callback, and then feeds frame generation and the counts.
 */
#include "lumabridge/src/executor/scene_upscaler.h"

#include <rex/logging.h>

#include <algorithm>
#include <numbers>

#include "lumabridge/src/draw/draw_path.h"
#include "lumabridge/src/executor/view_settings.h"
#include "lumabridge/src/flags.h"

namespace lumabridge::renderer {

void SetUpUpscaler(Settings& settings, Host& host) {
  const UpscalerMode* mode = FindUpscalerMode(REX_FLAG(lumabridge_antialiasing));
  if (!mode) return;

  Upscaler& upscaler = host.post.upscaler;
  upscaler.WantFrameGenerationInputs(REX_FLAG(lumabridge_frame_generation));
  if (!mode->fsr) upscaler.SetDlssModel(REX_FLAG(lumabridge_dlss_model), REX_FLAG(lumabridge_dlss_log));
  const Extent output = settings.RenderSize();
  const bool ready = upscaler.Initialize(host.device.renderDevice, {output.width, output.height}, mode->quality,
                                         mode->fsr ? UpscalerKind::kFsr : UpscalerKind::kDlss);
  const auto [width, height] = upscaler.RenderSize();
  // A failed start is passed on as well: DecideUpscaler receives `ready` beside the name and
  // render size, and its answer is the late mode.
  upscaler.SetLateMode(DecideUpscaler(settings, *mode, {ready, std::string(upscaler.Name()), {width, height}}));
}

void SetUpFrameGeneration(Settings& settings, Host& host) {
  DecideFrameGeneration(settings, [&] { return host.post.frameGeneration.Load(host.device.renderDevice); });
  host.device.forceVsync = settings.frameGeneration;
}

// Apply uses the colour and depth targets without testing them again, so this must have returned
// true for the same view.
bool SceneUpscaler::CanApply() const {
  const HostTarget* depth = view_.depth.target;
  return settings_.view.upscaler && view_.color.target && depth && depth->shaderView &&
         !host_.post.occlusionQueries.Open();
}

bool SceneUpscaler::Apply() {
  HostTarget* color = view_.color.target;
  // A reduced target is upscaled into the Main target of the same surface. With any other kind,
  // input and output are the same texture.
  const HostTarget* output =
      color->kind == TargetKind::Reduced ? host_.renderTargets.Get(view_.color.surface, TargetKind::Main) : color;
  // Closed before the early returns, so that a failed Apply leaves no votes behind for the next
  // view.
  const std::optional<Matrix4> voted = CloseVote();
  if (!output) return false;

  host_.ForgetBoundState();
  const RecordQueue::DirectScope direct(host_.Queue());
  const Upscaler::View view{.color = color->texture,
                            .depth = view_.depth.target->shaderView,
                            .output = output->texture,
                            .planes = ViewPlanes(),
                            .drawObjectMotion = [this](auto* motionVectors) { DrawUpscalerMotion(motionVectors); },
                            .votedReprojection = voted};
  if (!host_.post.upscaler.Apply(host_.device.context, view)) return false;

  host_.passTimer.MarkFrameHeavy();
  if (settings_.frameGeneration) HandOverToFrameGeneration();
  CountCameraDifference();
  return true;
}

void SceneUpscaler::Skip() {
  if (settings_.view.cameraVote && host_.drawPath) host_.drawPath->CloseCameraVote();
}

// `views` counts the votes closed and `voted` those with an outcome, so their difference is the
// views without a winner.
std::optional<Matrix4> SceneUpscaler::CloseVote() {
  if (!settings_.view.cameraVote || !host_.drawPath) return std::nullopt;
  ViewCounts::CameraVotes& votes = statistics_.view.cameraVotes;
  ++votes.views;
  const std::optional<CameraVote::Outcome> outcome = host_.drawPath->CloseCameraVote();
  if (!outcome) return std::nullopt;
  ++votes.voted;
  votes.offers += outcome->draws;
  votes.winnerVotes += outcome->votes;
  return outcome->mean;
}

PlaneDepths SceneUpscaler::ViewPlanes() const {
  if (!host_.drawPath) return {};
  const auto [minDepth, maxDepth] = host_.drawPath->View().JitteredDepthRange();
  return {minDepth, maxDepth};
}

void SceneUpscaler::DrawUpscalerMotion(Diligent::ITextureView* motionVectors) {
  const PassScope pass(host_.passTimer, PassKind::UpscalerMotion);
  if (host_.drawPath) host_.drawPath->DrawObjectMotion(motionVectors, view_.depth.target->targetView);
}

void SceneUpscaler::HandOverToFrameGeneration() {
  std::optional<ViewInputs>& inputs = host_.post.frameGenerationInputs;
  // Assigned even when empty, so inputs of an earlier view are not taken for this one's.
  inputs = host_.post.upscaler.FrameGenerationInputs();
  if (!inputs || !settings_.view.foundFromDraws || !host_.drawPath) return;

  Frustum& camera = inputs->camera;
  // If no near, far and field of view can be had from the first draw's projection, the camera that
  // the upscaler supplied stays.
  camera = NearFarFov(ToViewMatrix(host_.drawPath->View().FirstProjection())).value_or(camera);
  if (cameraLog_.Take()) {
    rex::LogInfo(
        "[lumabridge] frame generation: the camera from the view's first draw: near {:.3f}, far {:.1f}, vertical field "
        "of view {:.1f} degrees (D124)",
        camera.nearPlane, camera.farPlane, camera.verticalFov * 180 / std::numbers::pi);
  }
}

// The mean difference is differenceSum / compared; views for which the upscaler has no camera
// motion enter neither.
void SceneUpscaler::CountCameraDifference() {
  const std::optional<double> difference = host_.post.upscaler.CameraMotion();
  if (!difference) return;
  ViewCounts::CameraVotes& votes = statistics_.view.cameraVotes;
  ++votes.compared;
  votes.differenceSum += *difference;
  votes.differenceMax = std::max(votes.differenceMax, *difference);
}

}  // namespace lumabridge::renderer
