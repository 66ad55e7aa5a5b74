#include "launcher/ui/image.h"

#include "base/whole_file.h"

namespace launcher {
namespace {

constexpr int kLongestSide = 1024;
// A camera's photo of up to some 60 megapixels is taken; a header that claims more is refused before any pixel is
// decoded. The square is scaled from the decoder's own pixels, but the decoder holds more than them while it works:
// a PNG's inflated rows beside its pixels, at 16 bits a sample for a 16-bit one. At 8192 a side that comes to some
// 512 MiB for a picture of 8 bits a sample and 1 GiB for one of 16, and never more than its declared size needs.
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
