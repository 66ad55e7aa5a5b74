/*
 * Decodes single texels of the guest's formats from the bytes of one block. Field picks bits out
 * of the block and Unorm scales them to 0 to 1; Packed, Floats and Video build decoders for plain
 * layouts, while the compressed formats have functions of their own that share the colour and
 * alpha steps. FormatDecoders ties formats to a decoder and the error allowed for it. The code
 * favours being easy to check over speed, reading even whole bytes bit by bit.
 */
#include "tests/lumabridge/resources/texel_decoding.h"

#include <cmath>

#include "base/bytes.h"
#include "tests/support/gpu/gpu_test.h"

namespace test {
namespace {

using enum rex::graphics::xenos::TextureFormat;
using Decode = decltype(FormatDecoder::decode);

// Bits count from the lowest bit of the first byte, and a field may cross bytes: first 5, count 6
// takes the top three bits of byte 0 and the low three of byte 1. The count must not exceed 32.
uint32_t Field(const uint8_t* bytes, uint32_t first, uint32_t count) {
  uint32_t value = 0;
  for (uint32_t bit = 0; bit < count; ++bit) value |= ((bytes[(first + bit) / 8] >> ((first + bit) % 8)) & 1u) << bit;
  return value;
}

// The largest code gives exactly 1, so five bits divide by 31. The count must stay below 32
// because of the shift.
float Unorm(const uint8_t* bytes, uint32_t first, uint32_t count) {
  return static_cast<float>(Field(bytes, first, count)) / static_cast<float>((1u << count) - 1);
}

// Each component is {first bit, bit count}.
Decode Packed(std::vector<std::pair<uint32_t, uint32_t>> components) {
  // Needs at least one component. The last is repeated up to four, so {{0, 8}, {8, 8}} yields r,
  // g, g, g.
  components.resize(4, components.back());
  return [=](const uint8_t* block, uint32_t, uint32_t) {
    Color color;
    for (size_t i = 0; i < 4; ++i) color[i] = Unorm(block, components[i].first, components[i].second);
    return color;
  };
}

Decode Floats(uint32_t count, uint32_t bytes) {
  return [=](const uint8_t* block, uint32_t, uint32_t) {
    Color color;
    for (uint32_t i = 0; i < 4; ++i) {
      // Clamping the index repeats the last value: with a count of 2, components 2 and 3 read
      // value 1 again.
      const uint8_t* value = block + std::min(i, count - 1) * bytes;
      color[i] = bytes == 2 ? HalfToFloat(base::LoadLittle<uint16_t>(value)) : base::LoadLittle<float>(value);
    }
    return color;
  };
}

// Two texels share a block of four bytes. Each has its own green, two bytes apart, while red and
// blue are common to both. The values are returned as stored, without a colour conversion.
Decode Video(uint32_t red, uint32_t firstGreen, uint32_t blue) {
  return [=](const uint8_t* block, uint32_t x, uint32_t) {
    return Color{block[red] / 255.f, block[firstGreen + 2 * x] / 255.f, block[blue] / 255.f, block[blue] / 255.f};
  };
}

Color Grey(float value) { return {value, value, value, value}; }

// The depth is in the upper 24 bits: 4 of exponent above 20 of fraction. Exponent 15 with fraction
// 0 gives 1. Exponent 0 has no implied leading 1 and uses the scale of exponent 1, so the values
// run on to zero without a gap.
Color FloatDepth(const uint8_t* block, uint32_t, uint32_t) {
  const auto exponent = static_cast<int>(Field(block, 28, 4));
  const float fraction = static_cast<float>(Field(block, 8, 20)) / (1 << 20);
  return Grey(exponent == 0 ? std::ldexp(fraction, -14) : std::ldexp(1 + fraction, exponent - 15));
}

// Weights of the second endpoint by code: codes 0 and 1 are the endpoints themselves, 2 and 3 lie
// between them.
constexpr float kFourSteps[] = {0, 1, 1 / 3.f, 2 / 3.f};

// The codes follow two 16-bit endpoints, two bits per texel in rows of four. Texel (1, 2) is
// number 9 and starts at bit 32 + 18 = 50.
uint32_t ColorCode(const uint8_t* block, uint32_t x, uint32_t y) { return Field(block, 32 + 2 * (4 * y + x), 2); }

Color DxtColor(const uint8_t* block, uint32_t x, uint32_t y, std::optional<float> alpha) {
  const uint32_t code = ColorCode(block, x, y);
  // Without an alpha given, the order of the endpoints selects the mode: if the first is not
  // greater, code 2 is the midpoint and code 3 is transparent black. With an alpha there are
  // always four steps.
  const bool threeSteps = !alpha && Field(block, 0, 16) <= Field(block, 16, 16);
  if (threeSteps && code == 3) return {};
  const float weight = threeSteps && code == 2 ? 0.5f : kFourSteps[code];
  const auto mix = [&](uint32_t first, uint32_t count) {
    return std::lerp(Unorm(block, first, count), Unorm(block, 16 + first, count), weight);
  };
  // Within an endpoint red has the top five bits and blue the lowest five.
  return {mix(11, 5), mix(5, 6), mix(0, 5), alpha.value_or(1)};
}

float ExplicitAlpha(const uint8_t* block, uint32_t x, uint32_t y) { return Unorm(block, 4 * (4 * y + x), 4); }

float InterpolatedAlpha(const uint8_t* block, uint32_t x, uint32_t y) {
  const uint32_t code = Field(block, 16 + 3 * (4 * y + x), 3);
  // The order of the endpoints selects the mode here too. With 5 steps, codes 6 and 7 are left
  // over and mean 0 and 1.
  const uint32_t steps = block[0] > block[1] ? 7 : 5;
  if (code > steps) return code == 6 ? 0 : 1;
  // Codes 0 and 1 are the endpoints, the others count up from the first: with 7 steps, code 2
  // weighs 1/7 and code 7 weighs 6/7.
  const float weight = code < 2 ? static_cast<float>(code) : static_cast<float>(code - 1) / static_cast<float>(steps);
  return std::lerp(block[0] / 255.f, block[1] / 255.f, weight);
}

Color Dxt1(const uint8_t* block, uint32_t x, uint32_t y) { return DxtColor(block, x, y, std::nullopt); }
// The alpha fills the first 8 bytes of the block and the colour the second.
Color Dxt3(const uint8_t* block, uint32_t x, uint32_t y) {
  return DxtColor(block + 8, x, y, ExplicitAlpha(block, x, y));
}
Color Dxt5(const uint8_t* block, uint32_t x, uint32_t y) {
  return DxtColor(block + 8, x, y, InterpolatedAlpha(block, x, y));
}
Color Dxt3a(const uint8_t* block, uint32_t x, uint32_t y) { return Grey(ExplicitAlpha(block, x, y)); }
Color Dxt5a(const uint8_t* block, uint32_t x, uint32_t y) { return Grey(InterpolatedAlpha(block, x, y)); }

// Two alpha blocks in a row, the first for red and the second for green.
Color Dxn(const uint8_t* block, uint32_t x, uint32_t y) {
  const float green = InterpolatedAlpha(block + 8, x, y);
  return {InterpolatedAlpha(block, x, y), green, green, green};
}

// Endpoints are two bytes each, red then green. Unlike Dxt1, their order does not matter: there
// are always four steps.
Color Ctx1(const uint8_t* block, uint32_t x, uint32_t y) {
  const float weight = kFourSteps[ColorCode(block, x, y)];
  const float green = std::lerp(block[1] / 255.f, block[3] / 255.f, weight);
  return {std::lerp(block[0] / 255.f, block[2] / 255.f, weight), green, green, green};
}

}  // namespace

const std::vector<FormatDecoder>& FormatDecoders() {
  // Tolerances on the scale of 0 to 1. 0.51 / 255 is just over half an 8-bit step, the most that
  // rounding to 8 bits can be off; interpolated formats are allowed two and a half such steps.
  constexpr float kExact = 1e-6f, kRoundedTo16Bits = 1e-5f, kRoundedTo8Bits = 0.51f / 255, kInterpolated = 2.5f / 255;
  // Built on the first call and kept, so the returned reference stays valid. Packed fields are
  // listed in component order, not bit order: the first component of k_2_10_10_10 starts at bit
  // 20. A tolerance of 0 leaves no room for rounding.
  static const std::vector<FormatDecoder> kDecoders{
      {{k_8, k_8_A}, Packed({{0, 8}}), kExact},
      {{k_8_8}, Packed({{0, 8}, {8, 8}}), kExact},
      {{k_8_8_8_8, k_8_8_8_8_AS_16_16_16_16}, Packed({{0, 8}, {8, 8}, {16, 8}, {24, 8}}), kExact},
      {{k_16}, Packed({{0, 16}}), kExact},
      {{k_16_16}, Packed({{0, 16}, {16, 16}}), kExact},
      {{k_16_16_16_16}, Packed({{0, 16}, {16, 16}, {32, 16}, {48, 16}}), kExact},
      {{k_1_5_5_5}, Packed({{0, 5}, {5, 5}, {10, 5}, {15, 1}}), kInterpolated},
      {{k_5_6_5}, Packed({{0, 5}, {5, 6}, {11, 5}}), kRoundedTo8Bits},
      {{k_6_5_5}, Packed({{0, 5}, {5, 5}, {10, 6}}), kInterpolated},
      {{k_4_4_4_4}, Packed({{0, 4}, {4, 4}, {8, 4}, {12, 4}}), kExact},
      {{k_2_10_10_10, k_2_10_10_10_AS_16_16_16_16}, Packed({{20, 10}, {10, 10}, {0, 10}, {30, 2}}), kExact},
      {{k_10_11_11, k_10_11_11_AS_16_16_16_16}, Packed({{0, 11}, {11, 11}, {22, 10}}), kRoundedTo16Bits},
      {{k_11_11_10, k_11_11_10_AS_16_16_16_16}, Packed({{0, 10}, {10, 11}, {21, 11}}), kRoundedTo16Bits},
      {{k_Cr_Y1_Cb_Y0_REP}, Video(3, 0, 1), kExact},
      {{k_Y1_Cr_Y0_Cb_REP}, Video(2, 1, 0), kExact},
      {{k_24_8}, Packed({{8, 24}}), kExact},
      {{k_24_8_FLOAT}, FloatDepth, 0},
      {{k_16_EXPAND, k_16_FLOAT}, Floats(1, 2), 0, true},
      {{k_16_16_EXPAND, k_16_16_FLOAT}, Floats(2, 2), 0, true},
      {{k_16_16_16_16_EXPAND, k_16_16_16_16_FLOAT}, Floats(4, 2), 0, true},
      {{k_32_FLOAT}, Floats(1, 4), 0, true},
      {{k_32_32_FLOAT}, Floats(2, 4), 0, true},
      {{k_32_32_32_32_FLOAT}, Floats(4, 4), 0, true},
      {{k_DXT1, k_DXT1_AS_16_16_16_16}, Dxt1, kInterpolated},
      {{k_DXT2_3, k_DXT2_3_AS_16_16_16_16}, Dxt3, kInterpolated},
      {{k_DXT4_5, k_DXT4_5_AS_16_16_16_16}, Dxt5, kInterpolated},
      {{k_DXT3A}, Dxt3a, kExact},
      {{k_DXT5A}, Dxt5a, kInterpolated},
      {{k_DXN}, Dxn, kInterpolated},
      {{k_CTX1}, Ctx1, kRoundedTo8Bits},
  };
  return kDecoders;
}

}  // namespace test
