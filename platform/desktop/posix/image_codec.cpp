/*
 * Decodes pictures through base::LoadPicture, scales their centred square, and writes PNG with
 * stb. Both decoders go through Load, which applies the size limit and passes on the reason for a
 * refusal. Scaling works along one axis at a time: CubicTaps lists which source pixels count for
 * each scaled one and how much, and Filter sums them, first along the rows and then down the
 * columns.
 */
#include "platform/desktop/image_codec.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "base/picture_check.h"

namespace platform {
namespace {

constexpr base::PictureFormat kPictureFormats[] = {base::PictureFormat::Png, base::PictureFormat::Jpeg,
                                                   base::PictureFormat::Bmp, base::PictureFormat::Gif};

constexpr int kChannels = 4;
constexpr int kAlpha = 3;

using Sample = std::array<float, kChannels>;  // colour premultiplied by alpha

// The source pixels that make up one scaled pixel, along one axis.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// The weight is 1 at distance 0, 0.5625 at 0.5, 0 at 1, -0.0625 at 1.5 and 0 from 2 on. The
// negative part keeps edges sharp but lets sums leave the range of the samples.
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
    // Pixel centres lie at halves. Going from 4 to 2, the first scaled pixel is centred at 0.5,
    // midway between source pixels 0 and 1, and its taps run from 0 to 3.
    const float center = (static_cast<float>(i) + 0.5f) * ratio - 0.5f;
    Taps& taps = all.emplace_back(std::max(0, static_cast<int>(std::ceil(center - 2 * stretch))));
    // The sum is above 0, so the cast rounds down.
    const int last = std::min(from - 1, static_cast<int>(center + 2 * stretch));
    float sum = 0;
    for (int source = taps.first; source <= last; ++source) {
      sum += taps.weights.emplace_back(CatmullRom((static_cast<float>(source) - center) / stretch));
    }
    // Taps beyond the border are left out, so the rest must be brought back to a sum of 1, or the
    // edges would change in brightness.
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
  // Weighting colour by alpha keeps the hidden colour of transparent pixels out of their
  // neighbours. A red of 200 at alpha 128 becomes about 100.4, while alpha itself stays 128.
  const float alpha = pixel[kAlpha] / 255.0f;
  return {pixel[0] * alpha, pixel[1] * alpha, pixel[2] * alpha, static_cast<float>(pixel[kAlpha])};
}

void AppendPixel(std::vector<std::uint8_t>& pixels, const Sample& sample) {
  // Negative weights can push alpha to 0 or below, where there is no colour to restore and
  // dividing would go wrong.
  const float restore = sample[kAlpha] > 0 ? 255 / sample[kAlpha] : 0;
  for (int c = 0; c < kChannels; ++c) {
    const float value = c == kAlpha ? sample[c] : sample[c] * restore;
    // Adding a half rounds to the nearest value, and the clamp catches the filter's overshoot,
    // which the cast could not represent.
    pixels.push_back(static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)));
  }
}

RgbaImage ScaleCentredSquare(const base::LoadedPicture& source, int side) {
  const auto width = static_cast<int>(source.width), height = static_cast<int>(source.height);
  const int shorter = std::min(width, height);
  // A picture of 1000 by 600 loses 200 columns on the left and as many on the right.
  const std::size_t left = (width - shorter) / 2, top = (height - shorter) / 2;
  // Both axes go from the same length to the same length, so one set of taps serves both.
  const std::vector<Taps> taps = CubicTaps(shorter, side);

  std::vector<Sample> narrowed;  // `shorter` rows of `side` samples
  narrowed.reserve(static_cast<std::size_t>(shorter) * side);
  for (int y = 0; y < shorter; ++y) {
    const std::uint8_t* row = &source.pixels[((top + y) * width + left) * kChannels];
    // Only the rows and columns of the square are read, and each row shrinks to `side` samples
    // before the next.
    for (const Taps& column : taps) {
      narrowed.push_back(Filter(column, [row](int x) { return Premultiplied(row + x * kChannels); }));
    }
  }

  RgbaImage scaled{{}, side, side};
  for (const Taps& row : taps) {
    for (int x = 0; x < side; ++x) {
      // Samples stay premultiplied floats between the passes, so rounding happens once, here.
      AppendPixel(scaled.pixels, Filter(row, [&](int y) { return narrowed[static_cast<std::size_t>(y) * side + x]; }));
    }
  }
  return scaled;
}

base::LoadedPicture Load(std::span<const std::uint8_t> bytes, int maxSide, std::string* refusal) {
  base::LoadedPicture loaded = base::LoadPicture(bytes, kPictureFormats, static_cast<std::uint32_t>(maxSide));
  // On success `refusal` is left as it was.
  if (!loaded.pixels && refusal) *refusal = std::move(loaded.refusal);
  return loaded;
}

}  // namespace

std::optional<RgbaImage> DecodePicture(std::span<const std::uint8_t> bytes, int maxSide, std::string* refusal) {
  const base::LoadedPicture loaded = Load(bytes, maxSide, refusal);
  if (!loaded.pixels) return std::nullopt;
  // The first factor is a size_t, so the whole product is computed in that type.
  const std::size_t size = std::size_t{loaded.width} * loaded.height * kChannels;
  return RgbaImage{{loaded.pixels.get(), loaded.pixels.get() + size},
                   static_cast<int>(loaded.width),
                   static_cast<int>(loaded.height)};
}

// Scaled from the decoder's own pixels, so that the photo is held once at its full size.
std::optional<RgbaImage> DecodePictureSquare(std::span<const std::uint8_t> bytes, int side, int maxSide,
                                             std::string* refusal) {
  const base::LoadedPicture loaded = Load(bytes, maxSide, refusal);
  if (!loaded.pixels) return std::nullopt;
  return ScaleCentredSquare(loaded, side);
}

std::optional<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image) {
  std::vector<std::uint8_t> bytes;
  // Without captures the lambda converts to the plain function pointer that stb takes, so the
  // vector travels through `context`.
  const auto append = [](void* context, void* data, int size) {
    auto& output = *static_cast<std::vector<std::uint8_t>*>(context);
    output.insert(output.end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  // A stride of 0 means rows without gaps, so `pixels` must hold width * height * 4 bytes.
  if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, kChannels, image.pixels.data(), 0)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace platform
