#include "lumabridge/src/draw/translation/view_tracker.h"

namespace lumabridge {
namespace {

std::optional<Matrix4> ProjectionIn(const VertexConstants& constants) {
  const std::optional<MatrixPlace> place = FindProjectionInConstants(constants.values, constants.registers);
  return place ? std::optional(MatrixFromConstants(constants.values, *place)) : std::nullopt;
}

// The jitter is in pixels of a target of `jitterScale`.
void Jitter(HostDraw& draw, Scale jitterScale) {
  const Scale scale = draw.reference->scale;
  draw.viewport.TopLeftX += draw.request.jitterPair[0] * (scale.x / jitterScale.x);
  draw.viewport.TopLeftY += draw.request.jitterPair[1] * (scale.y / jitterScale.y);
}

}  // namespace

bool ViewTracker::Follow(HostDraw& draw, const VertexConstants& constants, DrawResult& result) {
  const DrawRequest& request = draw.request;
  result.depthTest = draw.description.depthTest;
  result.depthWrite = draw.description.depthWrite;
  if (!draw.mainView) return false;

  if (request.seekViewStart && !request.jitterDraw) SeekViewStart(draw, constants, result);
  const bool beforeView = request.seekViewStart && !result.viewBegan;
  if (request.aoDraws && !camera_ && !beforeView && (result.depthTest || result.depthWrite))
    SeekCamera(draw, constants);

  if (!(result.viewBegan ? request.lastFrameHadView : request.jitterDraw)) {
    result.jitterAfterViewApplied = JitterAfterView(draw, constants);
    return false;
  }
  jitteredScale_ = draw.reference->scale;
  jitteredDepthRange_ = {draw.viewport.MinDepth, draw.viewport.MaxDepth};
  Jitter(draw, *jitteredScale_);
  return true;
}

// The view begins at the first perspective draw that writes depth. The second half of one may only test it (D159).
void ViewTracker::SeekViewStart(const HostDraw& draw, const VertexConstants& constants, DrawResult& result) {
  if (!result.depthWrite && !draw.request.continuingView) return;
  const std::optional<Matrix4> projection = ProjectionIn(constants);
  result.perspective = projection.has_value();
  result.viewBegan = projection && (result.depthWrite || result.depthTest);
  if (!result.viewBegan) return;
  firstProjection_ = *projection;
  camera_.reset();
}

void ViewTracker::SeekCamera(const HostDraw& draw, const VertexConstants& constants) {
  const std::optional<Matrix4> projection = ProjectionIn(constants);
  if (const std::optional<ViewCamera> camera = projection ? ProjectionCamera(*projection) : std::nullopt) {
    camera_ = {*camera, draw.viewport.MinDepth, draw.viewport.MaxDepth};
  }
}

// The view's depth stays jittered after the upscale, so what is tested against it has to be as well (D161).
bool ViewTracker::JitterAfterView(HostDraw& draw, const VertexConstants& constants) const {
  if (!draw.request.jitterAfterView || !draw.description.depthTest || !jitteredScale_ || !ProjectionIn(constants)) {
    return false;
  }
  Jitter(draw, *jitteredScale_);
  return true;
}

}  // namespace lumabridge
