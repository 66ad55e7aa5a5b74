#include "launcher/ui/image.h"

#include "base/whole_file.h"

namespace launcher {
namespace {

constexpr int kLongestSide = 1024;
// A camera's photo of up to some 60 megapixels is taken; a header that claims more is refused before any pixel is
// decoded, so that decoding one never takes more than 256 MiB.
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
