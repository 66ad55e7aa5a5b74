#include "launcher/ui/image.h"

#include "base/whole_file.h"

namespace launcher {
namespace {

constexpr int kLongestSide = 1024;
// A photo of any camera is taken, but a header that claims more than a texture could ever hold is refused before any
// pixel is decoded.
constexpr int kLongestPhotoSide = 16384;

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
