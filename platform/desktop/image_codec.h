#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Picture formats: the Windows Imaging Component on Windows, stb elsewhere. Usable from any thread.
namespace platform {

struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; rows top to bottom without gaps
  int width = 0;
  int height = 0;
};

// The first frame; nothing when a side is longer than `maxSide`. A picture is refused for its size from its header,
// before memory is taken for its pixels, and then `refusal`, when given, names the size.
[[nodiscard]] std::optional<RgbaImage> DecodePicture(std::span<const std::uint8_t> bytes, int maxSide,
                                                     std::string* refusal = nullptr);
// The first frame's centred square, scaled with a cubic filter; refused for its size as above.
[[nodiscard]] std::optional<RgbaImage> DecodePictureSquare(std::span<const std::uint8_t> bytes, int side, int maxSide,
                                                           std::string* refusal = nullptr);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image);

}  // namespace platform
