// The renderer gets no camera from the game: this arithmetic recovers one from the draws' shader constants.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace lumabridge {

// Row order, applied to a column vector. A reprojection takes this frame's clip position of a point to the last's.
using Matrix4 = std::array<double, 16>;
// Column order, as shaders take it.
using ViewMatrix = std::array<float, 16>;
using ConstantRegister = std::array<float, 4>;

inline constexpr Matrix4 kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

[[nodiscard]] Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
[[nodiscard]] Matrix4 ToMatrix4(const ViewMatrix& matrix);
[[nodiscard]] ViewMatrix ToViewMatrix(const Matrix4& matrix);
// None when a pivot is at most 1e-12 of the largest element.
[[nodiscard]] std::optional<Matrix4> Invert4x4(const Matrix4& matrix);

// Where four consecutive registers of a draw's packed constants hold a matrix.
struct MatrixPlace {
  static constexpr uint32_t kRegisters = 4;
  uint32_t position = 0;    // In the packed constants, not a register number.
  bool transposed = false;  // The registers are its columns.
};

// The first perspective matrix. constants[i] is the value of register registers[i]; the numbers ascend.
[[nodiscard]] std::optional<MatrixPlace> FindProjectionInConstants(std::span<const ConstantRegister> constants,
                                                                   std::span<const uint8_t> registers);
[[nodiscard]] Matrix4 MatrixFromConstants(std::span<const ConstantRegister> constants, MatrixPlace place);

// Whether two reprojections move sample points of a width x height view alike, to within `tolerance` pixels.
[[nodiscard]] bool SameCamera(const Matrix4& a, const Matrix4& b, uint32_t width, uint32_t height, double tolerance);
// The largest distance in pixels by which they disagree.
[[nodiscard]] double CameraMotionPixels(const Matrix4& a, const Matrix4& b, uint32_t width, uint32_t height);

// The defaults stand in for a camera that could not be recovered.
struct Frustum {
  float nearPlane = 0.1f;
  float farPlane = 1000.0f;
  float verticalFov = 1.0f;  // Radians.
};

// None unless the matrix is a perspective one with a finite far plane. Its depth may be reversed.
[[nodiscard]] std::optional<Frustum> NearFarFov(const ViewMatrix& matrix);

}  // namespace lumabridge
