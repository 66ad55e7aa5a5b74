// The guest's texture formats decoded plainly on the CPU, in floating point, to judge the load shaders by.
#pragma once

#include <rex/graphics/xenos.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace test {

using Color = std::array<float, 4>;

struct FormatDecoder {
  std::vector<rex::graphics::xenos::TextureFormat> formats;
  // The texel at (x, y) within a block whose bytes are in host order. Missing components repeat the last one.
  std::function<Color(const uint8_t* block, uint32_t x, uint32_t y)> decode;
  float tolerance;
  bool isFloat = false;
};

[[nodiscard]] const std::vector<FormatDecoder>& FormatDecoders();

}  // namespace test
