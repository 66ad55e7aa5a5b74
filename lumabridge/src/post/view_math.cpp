/*
 * Finds a perspective matrix in shader constants, converts and inverts matrices, and measures how
 * far two reprojections disagree. The search reads runs of four consecutive registers through
 * MatrixFromConstants, in both orders, and takes the first that passes IsPerspective. SameCamera
 * and CameraMotionPixels send sample points through SquaredDifference, one to test a tolerance and
 * the other to find the maximum. NearFarFov reads the planes and the field of view from a
 * column-order matrix. The functions share no state.
 */
#include "lumabridge/src/post/view_math.h"

#include <algorithm>
#include <cmath>

namespace lumabridge {

namespace {

struct Vector3 {
  double x, y, z;
};

double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Row(const Matrix4& m, int row) { return {m[4 * row], m[4 * row + 1], m[4 * row + 2]}; }

// Whatever the model and view transforms, a perspective matrix's depth row is nearly its w row in x, y and z.
bool IsPerspective(const Matrix4& m) {
  constexpr double kLeastLengthSquared = 1e-8;
  const Vector3 x = Row(m, 0), y = Row(m, 1), z = Row(m, 2), w = Row(m, 3);
  const double ww = Dot(w, w);
  if (!(ww > kLeastLengthSquared && Dot(x, x) > kLeastLengthSquared && Dot(y, y) > kLeastLengthSquared)) return false;
  // For ordinary depth this is far / (far - near): near 1 and far 11 give 1.1. Reversed depth
  // gives zero or less and does not match. The rest may reach 5% of the w row's length, which
  // squared is 0.0025.
  const double scale = Dot(z, w) / ww;
  const Vector3 rest = {z.x - scale * w.x, z.y - scale * w.y, z.z - scale * w.z};
  return scale > 0.8 && scale < 1.25 && Dot(rest, rest) <= 0.0025 * ww;
}

// In pixels squared; none when either reprojection puts the point behind the camera.
std::optional<double> SquaredDifference(const Matrix4& a, const Matrix4& b, const Vector3& point, uint32_t width,
                                        uint32_t height) {
  constexpr double kLeastW = 1e-9;
  const auto clip = [&](const Matrix4& m, int row) { return Dot(Row(m, row), point) + m[4 * row + 3]; };
  const double aw = clip(a, 3), bw = clip(b, 3);
  if (!(aw > kLeastW && bw > kLeastW)) return std::nullopt;
  // Normalised x spans 2 across the view, hence the half: a difference of 0.01 at width 1920 is
  // 9.6 pixels.
  const double dx = (clip(a, 0) / aw - clip(b, 0) / bw) * 0.5 * width;
  const double dy = (clip(a, 1) / aw - clip(b, 1) / bw) * 0.5 * height;
  return dx * dx + dy * dy;
}

// A fraction of the half width and height: at width 1920 the outer samples lie 240 pixels from the
// edges.
constexpr double kSampleReach = 0.75;

}  // namespace

// With column vectors, the product applies b first and then a.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 product{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      for (int i = 0; i < 4; ++i) product[4 * row + column] += a[4 * row + i] * b[4 * i + column];
    }
  }
  return product;
}

Matrix4 ToMatrix4(const ViewMatrix& matrix) {
  Matrix4 rows;
  // rows[1], in row 0 and column 1, comes from matrix[4]. The index mapping is its own inverse, so
  // ToViewMatrix uses it too.
  for (int i = 0; i < 16; ++i) rows[i] = matrix[i % 4 * 4 + i / 4];
  return rows;
}

ViewMatrix ToViewMatrix(const Matrix4& matrix) {
  ViewMatrix columns;
  for (int i = 0; i < 16; ++i) columns[i] = static_cast<float>(matrix[i % 4 * 4 + i / 4]);
  return columns;
}

// Gauss-Jordan elimination with partial pivoting.
std::optional<Matrix4> Invert4x4(const Matrix4& matrix) {
  double largest = 0;
  for (double element : matrix) largest = std::max(largest, std::abs(element));

  Matrix4 left = matrix, right = kIdentityMatrix;
  for (int column = 0; column < 4; ++column) {
    int pivotRow = column;
    for (int row = column + 1; row < 4; ++row) {
      if (std::abs(left[4 * row + column]) > std::abs(left[4 * pivotRow + column])) pivotRow = row;
    }
    // A copy, because the loop below overwrites this element while it still divides by it.
    const double pivot = left[4 * pivotRow + column];
    // Relative, so that the matrix's overall scale does not matter. An all-zero matrix and a NaN
    // pivot fail too.
    if (!(std::abs(pivot) > 1e-12 * largest)) return std::nullopt;
    for (Matrix4* half : {&left, &right}) {
      for (int i = 0; i < 4; ++i) {
        std::swap((*half)[4 * column + i], (*half)[4 * pivotRow + i]);
        (*half)[4 * column + i] /= pivot;
      }
    }
    for (int row = 0; row < 4; ++row) {
      if (row == column) continue;
      const double factor = left[4 * row + column];
      for (int i = 0; i < 4; ++i) {
        left[4 * row + i] -= factor * left[4 * column + i];
        right[4 * row + i] -= factor * right[4 * column + i];
      }
    }
  }
  return right;
}

std::optional<MatrixPlace> FindProjectionInConstants(std::span<const ConstantRegister> constants,
                                                     std::span<const uint8_t> registers) {
  for (uint32_t position = 0; position + MatrixPlace::kRegisters <= registers.size(); ++position) {
    // As the numbers ascend, a span of 3 means no gap: 4, 5, 6, 7 passes and 4, 5, 7, 8 does not.
    if (registers[position] + 3 != registers[position + 3]) continue;
    for (bool transposed : {false, true}) {
      const MatrixPlace place{position, transposed};
      if (IsPerspective(MatrixFromConstants(constants, place))) return place;
    }
  }
  return std::nullopt;
}

Matrix4 MatrixFromConstants(std::span<const ConstantRegister> constants, MatrixPlace place) {
  Matrix4 matrix;
  for (uint32_t i = 0; i < MatrixPlace::kRegisters; ++i) {
    for (uint32_t component = 0; component < 4; ++component) {
      matrix[place.transposed ? 4 * component + i : 4 * i + component] = constants[place.position + i][component];
    }
  }
  return matrix;
}

bool SameCamera(const Matrix4& a, const Matrix4& b, uint32_t width, uint32_t height, double tolerance) {
  constexpr double r = kSampleReach;
  constexpr std::array<double, 2> kPoints[] = {{-r, -r}, {r, -r}, {0, 0}, {-r, r}, {r, r}};
  // With a near plane of 0.1 and no far plane, these depths lie at distances 0.2, 10 and 1000.
  for (double z : {0.5, 0.99, 0.9999}) {
    for (const auto& [x, y] : kPoints) {
      const auto squared = SquaredDifference(a, b, {x, y, z}, width, height);
      // A point behind either camera is skipped, and if all are, the answer is true. A NaN
      // difference counts as disagreement.
      if (squared && !(*squared <= tolerance * tolerance)) return false;
    }
  }
  return true;
}

double CameraMotionPixels(const Matrix4& a, const Matrix4& b, uint32_t width, uint32_t height) {
  double largest = 0;
  for (double z : {0.5, 0.9, 0.99, 0.999, 0.9999}) {
    for (double y : {-kSampleReach, 0.0, kSampleReach}) {
      for (double x : {-kSampleReach, 0.0, kSampleReach}) {
        // Points that cannot be compared count as 0, so a result of 0 may also mean that none
        // could.
        largest = std::max(largest, SquaredDifference(a, b, {x, y, z}, width, height).value_or(0));
      }
    }
  }
  return std::sqrt(largest);
}

std::optional<Frustum> NearFarFov(const ViewMatrix& matrix) {
  const Matrix4 m = ToMatrix4(matrix);
  const Vector3 y = Row(m, 1), z = Row(m, 2), w = Row(m, 3);
  const double ww = Dot(w, w), yy = Dot(y, y);
  if (ww < 1e-12 || yy < 1e-12) return std::nullopt;

  // depth = scale + offset / distance.
  const double scale = Dot(z, w) / ww;
  // Either value puts a plane at infinity, which ProjectionCamera accepts but a Frustum from here
  // must not have.
  if (std::abs(scale) < 1e-9 || std::abs(1 - scale) < 1e-9) return std::nullopt;
  const double offset = m[11] - m[15] * scale;
  const double atDepthZero = -offset / scale, atDepthOne = offset / (1 - scale);
  const auto [nearPlane, farPlane] = std::minmax(atDepthZero, atDepthOne);
  if (!(nearPlane > 0 && nearPlane < farPlane && std::isfinite(farPlane))) return std::nullopt;
  // ww / yy is the squared tangent of half the angle: equal lengths give 2 * atan(1), about 1.57
  // radians.
  return Frustum{static_cast<float>(nearPlane), static_cast<float>(farPlane),
                 static_cast<float>(2 * std::atan(std::sqrt(ww / yy)))};
}

}  // namespace lumabridge
