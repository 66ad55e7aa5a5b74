#include "platform/desktop/image_codec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace platform {
namespace {

constexpr int kChannels = 4;
constexpr int kAlpha = 3;

using Sample = std::array<float, kChannels>;  // colour premultiplied by alpha

// The source pixels that make up one scaled pixel, along one axis.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

float CatmullRom(float distance) {
  const float x = std::abs(distance);
  if (x < 1) return (1.5f * x - 2.5f) * x * x + 1;
  return x < 2 ? ((-0.5f * x + 2.5f) * x - 4) * x + 2 : 0;
}

// When shrinking, the filter widens so that every source pixel counts.
std::vector<Taps> CubicTaps(int from, int to) {
  const float ratio = static_cast<float>(from) / static_cast<float>(to);
  const float stretch = std::max(ratio, 1.0f);
  std::vector<Taps> all;
  for (int i = 0; i < to; ++i) {
    const float center = (static_cast<float>(i) + 0.5f) * ratio - 0.5f;
    Taps& taps = all.emplace_back(std::max(0, static_cast<int>(std::ceil(center - 2 * stretch))));
    const int last = std::min(from - 1, static_cast<int>(center + 2 * stretch));
    float sum = 0;
    for (int source = taps.first; source <= last; ++source) {
      sum += taps.weights.emplace_back(CatmullRom((static_cast<float>(source) - center) / stretch));
    }
    for (float& weight : taps.weights) weight /= sum;
  }
  return all;
}

template <typename Source>
Sample Filter(const Taps& taps, Source sampleAt) {
  Sample sum{};
  int index = taps.first;
  for (const float weight : taps.weights) {
    const Sample sample = sampleAt(index++);
    for (int c = 0; c < kChannels; ++c) sum[c] += weight * sample[c];
  }
  return sum;
}

Sample Premultiplied(const std::uint8_t* pixel) {
  const float alpha = pixel[kAlpha] / 255.0f;
  return {pixel[0] * alpha, pixel[1] * alpha, pixel[2] * alpha, static_cast<float>(pixel[kAlpha])};
}

void AppendPixel(std::vector<std::uint8_t>& pixels, const Sample& sample) {
  const float restore = sample[kAlpha] > 0 ? 255 / sample[kAlpha] : 0;
  for (int c = 0; c < kChannels; ++c) {
    const float value = c == kAlpha ? sample[c] : sample[c] * restore;
    pixels.push_back(static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)));
  }
}

RgbaImage ScaleCentredSquare(const RgbaImage& source, int side) {
  const int shorter = std::min(source.width, source.height);
  const std::size_t left = (source.width - shorter) / 2, top = (source.height - shorter) / 2;
  const std::vector<Taps> taps = CubicTaps(shorter, side);

  std::vector<Sample> narrowed;  // `shorter` rows of `side` samples
  narrowed.reserve(static_cast<std::size_t>(shorter) * side);
  for (int y = 0; y < shorter; ++y) {
    const std::uint8_t* row = &source.pixels[((top + y) * source.width + left) * kChannels];
    for (const Taps& column : taps) {
      narrowed.push_back(Filter(column, [row](int x) { return Premultiplied(row + x * kChannels); }));
    }
  }

  RgbaImage scaled{{}, side, side};
  for (const Taps& row : taps) {
    for (int x = 0; x < side; ++x) {
      AppendPixel(scaled.pixels, Filter(row, [&](int y) { return narrowed[static_cast<std::size_t>(y) * side + x]; }));
    }
  }
  return scaled;
}

}  // namespace

std::optional<RgbaImage> DecodePicture(std::span<const std::uint8_t> bytes, int maxSide, std::string* refusal) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<int>::max()) return std::nullopt;
  const auto size = static_cast<int>(bytes.size());
  // The header first, so that a huge picture is refused before memory is taken for it. stb gives a BMP's width as it
  // is stored, unsigned, and its height signed: negative for a top-down picture.
  int width = 0, height = 0;
  if (!stbi_info_from_memory(bytes.data(), size, &width, &height, nullptr)) return std::nullopt;
  const std::int64_t across = static_cast<std::uint32_t>(width), down = std::abs(std::int64_t{height});
  if (std::min(across, down) < 1 || std::max(across, down) > maxSide) {
    if (refusal) {
      *refusal = std::to_string(across) + "x" + std::to_string(down) + " pixels, where a side may be 1 to " +
                 std::to_string(maxSide);
    }
    return std::nullopt;
  }

  const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(bytes.data(), size, &width, &height, nullptr, kChannels), stbi_image_free);
  if (!pixels || std::min(width, height) < 1 || std::max(width, height) > maxSide) return std::nullopt;
  return RgbaImage{{pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * kChannels}, width, height};
}

std::optional<RgbaImage> DecodePictureSquare(std::span<const std::uint8_t> bytes, int side, int maxSide,
                                             std::string* refusal) {
  const auto whole = DecodePicture(bytes, maxSide, refusal);
  if (!whole) return std::nullopt;
  return ScaleCentredSquare(*whole, side);
}

std::optional<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image) {
  std::vector<std::uint8_t> bytes;
  const auto append = [](void* context, void* data, int size) {
    auto& output = *static_cast<std::vector<std::uint8_t>*>(context);
    output.insert(output.end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, kChannels, image.pixels.data(), 0)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace platform
