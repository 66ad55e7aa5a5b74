// Cameras with known numbers, for working out by hand where a point appears.
#pragma once

#include <cmath>

#include "lumabridge/src/post/view_math.h"

namespace lumabridge {

// Looks along +z.
inline Matrix4 Perspective(double verticalFov, double aspect, double atDepthZero, double atDepthOne) {
  const double y = 1 / std::tan(verticalFov / 2), z = atDepthOne / (atDepthOne - atDepthZero);
  return {y / aspect, 0, 0, 0, 0, y, 0, 0, 0, 0, z, -z * atDepthZero, 0, 0, 1, 0};
}

inline Matrix4 Translation(double x, double y, double z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }

inline constexpr std::array<uint8_t, 4> kMatrixRegisters{4, 5, 6, 7};

// As a draw has it in those registers.
inline std::array<ConstantRegister, 4> Rows(const Matrix4& matrix) {
  std::array<ConstantRegister, 4> rows;
  for (size_t i = 0; i < matrix.size(); ++i) rows[i / 4][i % 4] = static_cast<float>(matrix[i]);
  return rows;
}

}  // namespace lumabridge
