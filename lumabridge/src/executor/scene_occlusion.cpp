/*
 * Runs the ambient occlusion pass on the color and depth targets of the main view. Apply checks
 * the targets, refreshes the camera that the pass needs, and then hands the work to the queue. The
 * camera is kept from view to view, so a view whose draws gave none uses the last one known.
 */
#include "lumabridge/src/executor/scene_occlusion.h"

#include <rex/logging.h>

#include <cmath>
#include <numbers>

#include "lumabridge/src/draw/draw_path.h"

namespace lumabridge::renderer {
namespace {

// The argument is the tangent of half the angle: 1.0 gives 90 degrees.
double FieldOfViewDegrees(float halfTangent) { return 2 * std::atan(halfTangent) * 180 / std::numbers::pi; }

}  // namespace

bool SceneOcclusion::Apply() {
  // Comes before UpdateCamera, so that a view that can't be processed isn't counted as lacking a
  // camera.
  if (!CanApply()) return false;
  UpdateCamera();
  if (!camera_) return false;

  const HostTarget& color = *view_.color.target;
  const Extent size{color.width, color.height};
  if (cameraLog_.Take()) LogCamera(size);
  AmbientOcclusion& occlusion = host_.post.ambientOcclusion;
  const auto targets = occlusion.TargetsFor(size);
  if (!targets) return false;

  const PassScope pass(host_.passTimer, PassKind::AmbientOcclusion);
  const AmbientOcclusion::Scene scene{color.targetView, color.shaderView, view_.depth.target->shaderView};
  // The number goes up just when a pass is about to be queued, so views that were turned down
  // leave no gaps.
  const AmbientOcclusion::Frame frame{.view = *camera_,
                                      .number = applications_++,
                                      .temporalUpscaler = settings_.view.upscaler,
                                      .surfacesKept = view_.keeps.surfacesKept};
  host_.Queue().Run([&occlusion, targets, scene, frame](Diligent::IDeviceContext* context) {
    occlusion.Apply(context, *targets, scene, frame);
  });
  // The pass binds its own state, so later draws must not rely on what was bound before it.
  host_.ForgetBoundState();
  ++statistics_.view.ambientOcclusion.applied;
  return true;
}

bool SceneOcclusion::CanApply() const {
  const HostTarget* color = view_.color.target;
  const HostTarget* depth = view_.depth.target;
  return settings_.view.ambientOcclusion && color && depth && color->targetView && color->shaderView &&
         depth->shaderView && color->samples == 1 && depth->samples == 1 && color->width == depth->width &&
         color->height == depth->height;
}

void SceneOcclusion::UpdateCamera() {
  if (host_.drawPath && host_.drawPath->View().Camera()) {
    camera_ = host_.drawPath->View().Camera();
  } else {
    // Tells a view that falls back on the kept camera from one that has none at all, for which
    // Apply then gives up.
    ViewCounts::AmbientOcclusion& counts = statistics_.view.ambientOcclusion;
    ++(camera_ ? counts.withLastCamera : counts.withoutCamera);
  }
}

void SceneOcclusion::LogCamera(Extent size) const {
  // Needs camera_ to be set, which Apply has checked before it calls this.
  const auto& [camera, minDepth, maxDepth] = *camera_;
  rex::LogInfo(
      "[lumabridge] ambient occlusion: the camera from the view's draws: near {:.3f}, far {:.1f}, fields of view "
      "{:.1f} x {:.1f} degrees{}, depth range {:.2f}-{:.2f}; at {}x{} (D178)",
      camera.nearPlane, camera.farPlane, FieldOfViewDegrees(camera.tanX), FieldOfViewDegrees(camera.tanY),
      camera.reversedDepth ? ", reversed depth" : "", minDepth, maxDepth, size.width, size.height);
}

}  // namespace lumabridge::renderer
