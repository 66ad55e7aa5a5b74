#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Picture formats: the Windows Imaging Component on Windows, stb elsewhere. Usable from any thread. The formats are
// told by their content: PNG, which the launcher writes, JPEG, BMP and GIF, and on Windows WebP and HEIC as well.
namespace platform {

struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; rows top to bottom without gaps
  int width = 0;
  int height = 0;
};

// The first frame; nothing when a side is longer than `maxSide`, or when the bytes cannot hold the size that the
// header declares. Both are told before memory is taken for pixels: from the header, or for a HEIC, which declares
// its size deep in its boxes, from the decoder's frame. `refusal`, when given, says why a picture was refused, naming
// its size as "<width>x<height>" when it was read.
[[nodiscard]] std::optional<RgbaImage> DecodePicture(std::span<const std::uint8_t> bytes, int maxSide,
                                                     std::string* refusal = nullptr);
// The first frame's centred square, scaled with a cubic filter; refused for its size as above.
[[nodiscard]] std::optional<RgbaImage> DecodePictureSquare(std::span<const std::uint8_t> bytes, int side, int maxSide,
                                                           std::string* refusal = nullptr);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image);

}  // namespace platform
