#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Picture formats: the Windows Imaging Component on Windows, stb elsewhere. Usable from any thread.
namespace platform {

struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; rows top to bottom without gaps
  int width = 0;
  int height = 0;
};

// The first frame; nothing when a side is longer than `maxSide`.
[[nodiscard]] std::optional<RgbaImage> DecodePicture(std::span<const std::uint8_t> bytes, int maxSide);
// The first frame's centred square, scaled with a cubic filter.
[[nodiscard]] std::optional<RgbaImage> DecodePictureSquare(std::span<const std::uint8_t> bytes, int side);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image);

}  // namespace platform
