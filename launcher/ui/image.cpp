#include "launcher/ui/image.h"

#include "base/whole_file.h"

namespace launcher {
namespace {

constexpr int kLongestSide = 1024;
// A photo of up to 8192 pixels a side is taken, as a camera's of 44.7 megapixels at 3:2 (8192 x 5461) or 50.3 at 4:3
// (8192 x 6144); a header that claims a longer side is refused before any pixel is decoded. The square is scaled from
// the decoder's own pixels, but the decoder holds more than them while it works: a PNG's inflated rows beside its
// pixels, at 16 bits a sample for a 16-bit one, and an interlaced PNG's inflated rows in a buffer grown to twice their
// size, its pixels and those of a pass besides; a progressive JPEG's coefficients beside its samples and its pixels; a
// GIF's canvas twice. At 8192 a side that comes to 1,025 MiB for an interlaced RGBA PNG of 8 bits a sample (and as much
// for a progressive CMYK JPEG) and 2,049 MiB for an interlaced RGBA PNG of 16, and never more than its declared size
// needs. On Windows an indexed picture's pixels are held once more beside the Imaging Component's, at a byte a pixel
// at most, before their RGBA copy: at 8192 a side an 8-bit GIF's come to 64 + 64 + 256 MiB, within the PNG's.
constexpr int kLongestPhotoSide = 8192;

}  // namespace

std::optional<RgbaImage> DecodeImage(std::span<const std::uint8_t> bytes, std::string* refusal) {
  return platform::DecodePicture(bytes, kLongestSide, refusal);
}

std::optional<RgbaImage> DecodeImageFile(const std::filesystem::path& path) {
  const auto bytes = base::ReadWholeFile(path);
  return bytes ? DecodeImage(*bytes) : std::nullopt;
}

std::optional<RgbaImage> DecodeImageSquare(const std::filesystem::path& path, int side, std::string* refusal) {
  const auto bytes = base::ReadWholeFile(path);
  return bytes ? platform::DecodePictureSquare(*bytes, side, kLongestPhotoSide, refusal) : std::nullopt;
}

bool WritePng(const std::filesystem::path& path, const RgbaImage& image) {
  const auto bytes = platform::EncodePng(image);
  return bytes && base::WriteWholeFile(path, *bytes);
}

}  // namespace launcher
