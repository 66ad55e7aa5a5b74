#include "src/patches/highway_camera.h"

#include <algorithm>
#include <cmath>

namespace sl2 {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The game turns the camera's rig by its pitch plus this, and the camera looks 6 degrees down within the rig.
constexpr double kRigPitch = 40;
constexpr double kTiltSine = 0.10452846326765347;
constexpr double kTiltCosine = 0.9945218953682733;

constexpr double kLeastStrikeLineDepth = 10;

double HalfAngleTangent(double fov) { return std::tan(fov / 2 * kRadiansPerDegree); }

// Moves the camera back along its view axis until the far end is `depthRatio` times as deep as the strike line, and
// narrows its view so that the strike line keeps its size.
CameraPlacement Dolly(CameraPlacement placement, double farEnd, double depthRatio) {
  constexpr double kFlattestRatio = 1.0001;
  const HighwayCamera camera = MakeHighwayCamera(placement);
  const double depth = camera.Depth(0);
  const double wanted =
      depthRatio > kFlattestRatio ? (camera.Depth(farEnd) - depthRatio * depth) / (depthRatio - 1) : 0;
  const double back = std::max(kLeastStrikeLineDepth - depth, wanted);
  placement.y -= back * kTiltCosine;
  placement.z += back * kTiltSine;
  placement.fov = 2 * std::atan(camera.t * depth / (back + depth)) / kRadiansPerDegree;
  return placement;
}

// How far down its up axis the camera must go to show the foot where the console's camera does.
double LoweringFor(const HighwayCamera& camera, const HighwayCamera& console, double foot) {
  if (!(camera.Depth(foot) > 1 && console.Screen(foot) > camera.Screen(foot))) return 0;
  return camera.t * camera.Depth(foot) * (console.Screen(foot) - camera.Screen(foot));
}

}  // namespace

HighwayCamera MakeHighwayCamera(const CameraPlacement& placement) {
  const double angle = (placement.pitch + kRigPitch) * kRadiansPerDegree;
  const double cosine = std::cos(angle), sine = std::sin(angle);
  const double forwardY = cosine * kTiltCosine + kTiltSine * sine;
  const double forwardZ = sine * kTiltCosine - cosine * kTiltSine;
  return {.py = placement.y * cosine - placement.z * sine,
          .pz = placement.y * sine + placement.z * cosine,
          .fy = forwardY,
          .fz = forwardZ,
          .uy = -forwardZ,
          .uz = forwardY,
          .t = HalfAngleTangent(placement.fov)};
}

double FindHighwayFoot(const HighwayCamera& camera) {
  constexpr int kBisections = 60;
  double hidden = -50, shown = 0;
  if (camera.Depth(hidden) <= 1 || camera.Screen(hidden) >= -1) return hidden;
  for (int step = 0; step < kBisections; ++step) {
    const double middle = (hidden + shown) / 2;
    (camera.Screen(middle) < -1 ? hidden : shown) = middle;
  }
  return (hidden + shown) / 2;
}

double StrikeLineSpeed(const HighwayCamera& camera) {
  constexpr double kStep = 0.01;
  return camera.Depth(0) * camera.t * std::abs(camera.Screen(kStep) - camera.Screen(0)) / kStep;
}

ReshapedCamera ReshapeCamera(const CameraPlacement& console, double farEnd, double size, double perspective) {
  const HighwayCamera original = MakeHighwayCamera(console);
  const double depthRatio = std::pow(original.Depth(farEnd) / original.Depth(0), perspective);

  ReshapedCamera reshaped;
  reshaped.placement = Dolly({console.y / size, console.z / size, console.fov, console.pitch}, farEnd, depthRatio);
  reshaped.foot = FindHighwayFoot(original);
  reshaped.lowered = LoweringFor(MakeHighwayCamera(reshaped.placement), original, reshaped.foot);
  reshaped.placement.y -= reshaped.lowered * kTiltSine;
  reshaped.placement.z -= reshaped.lowered * kTiltCosine;
  reshaped.speedRatio = StrikeLineSpeed(MakeHighwayCamera(reshaped.placement)) / StrikeLineSpeed(original);
  return reshaped;
}

}  // namespace sl2
