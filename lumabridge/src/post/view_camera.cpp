/*
 * Takes a projection matrix apart into the numbers that turn a depth back into a distance.
 * Rotation drops out, since only lengths and dot products of the rows' first three components are
 * used. ProjectionCamera works in stages, each of which may reject the matrix: the depth row
 * against the w row, then the two planes, then the field of view.
 */
#include "lumabridge/src/post/view_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumabridge {
namespace {

constexpr double kTiny = 1e-12;
constexpr double kParallelTolerance = 1e-6;

// The bounds of a plausible camera.
constexpr double kLeastNear = 1e-4;
constexpr double kLeastFar = 1;
constexpr double kLeastFarOverNear = 4;
// Tangents of half the angle: 0.04 to 11.4 is a field of view of about 4.6 to 170 degrees.
constexpr double kLeastTanY = 0.04;
constexpr double kMostTanY = 11.4;
constexpr double kLeastAspect = 0.25;
constexpr double kMostAspect = 8;

using Axis = std::array<double, 3>;

Axis Row(const Matrix4& matrix, size_t row) { return {matrix[4 * row], matrix[4 * row + 1], matrix[4 * row + 2]}; }
double Dot(const Axis& a, const Axis& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Squared(const Axis& axis) { return Dot(axis, axis); }

double QuotientOrInfinity(double dividend, double divisor) {
  // Plus infinity whatever the signs, so that a plane at infinity sorts as the far one.
  return std::abs(divisor) < kTiny ? std::numeric_limits<double>::infinity() : dividend / divisor;
}

bool Within(double value, double least, double most) { return value >= least && value <= most; }

}  // namespace

// Every test is written so that a NaN fails it.
std::optional<ViewCamera> ProjectionCamera(const Matrix4& matrix) {
  const Axis x = Row(matrix, 0), y = Row(matrix, 1), z = Row(matrix, 2), w = Row(matrix, 3);
  if (!(Squared(w) > kTiny && Squared(x) > kTiny && Squared(y) > kTiny)) return std::nullopt;

  // A perspective projection has z = a * w + b.
  const double a = Dot(z, w) / Squared(w);
  // Depth is then a + b / w: near 1 and far 5 give a = 1.25 and b = -1.25.
  const double b = matrix[11] - matrix[15] * a;
  if (!std::isfinite(a) || !std::isfinite(b) || std::abs(b) < kTiny) return std::nullopt;
  const Axis rest{z[0] - a * w[0], z[1] - a * w[1], z[2] - a * w[2]};
  // The floor leaves room for rounding when z is almost zero, as for reversed depth without a far
  // plane.
  if (!(Squared(rest) <= std::max(kTiny, Squared(z)) * kParallelTolerance)) return std::nullopt;

  const double atZero = QuotientOrInfinity(-b, a);
  const double atOne = QuotientOrInfinity(b, 1 - a);
  // minmax returns references, so both operands must be named variables.
  const auto [nearPlane, farPlane] = std::minmax(atZero, atOne);
  if (!(nearPlane >= kLeastNear && farPlane >= kLeastFar && farPlane >= kLeastFarOverNear * nearPlane)) {
    return std::nullopt;
  }

  const double tanX = std::sqrt(Squared(w) / Squared(x));
  const double tanY = std::sqrt(Squared(w) / Squared(y));
  if (!Within(tanY, kLeastTanY, kMostTanY) || !Within(tanX / tanY, kLeastAspect, kMostAspect)) return std::nullopt;

  return ViewCamera{.depthScale = static_cast<float>(-b),
                    .depthOffset = static_cast<float>(a),
                    .tanX = static_cast<float>(tanX),
                    .tanY = static_cast<float>(tanY),
                    .nearPlane = static_cast<float>(nearPlane),
                    .farPlane = static_cast<float>(std::min<double>(farPlane, std::numeric_limits<float>::max())),
                    .reversedDepth = atOne < atZero};
}

}  // namespace lumabridge
