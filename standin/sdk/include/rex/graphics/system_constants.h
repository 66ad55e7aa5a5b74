// The block "XeSystemConstants": the guest state that translated shaders apply themselves, filled for every draw.
#pragma once

#include <rex/graphics/xenos.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace rex::graphics {

struct SystemFlags {
  uint32_t unused0 : 1 = 0;
  uint32_t indexed : 1 = 0;  ///< The guest draws with indices, which lie at `indexBase`.
  uint32_t indices32Bit : 1 = 0;
  uint32_t primitiveReset : 1 = 0;
  uint32_t unused4 : 4 = 0;
  uint32_t xyDividedByW : 1 = 0;
  uint32_t zDividedByW : 1 = 0;
  uint32_t wNotReciprocal : 1 = 0;
  uint32_t polygonal : 1 = 0;
  uint32_t line : 1 = 0;
  xenos::MsaaSamples msaa : 2 = {};
  uint32_t floatDepth : 1 = 0;
  xenos::CompareFunction alphaFunction : 3 = xenos::CompareFunction::Always;
  uint32_t gammaTargets : 4 = 0;  ///< One bit for each colour target.
  uint32_t unused23 : 9 = 0;
};

struct SystemConstants {
  /// Set in `alphaToMask`, above the dither offsets, to turn it on.
  static constexpr uint32_t kAlphaToMaskOn = 0x100;
  static constexpr uint32_t kSwizzleBits = 12;
  static constexpr uint32_t kSwizzleMask = (1u << kSwizzleBits) - 1;

  SystemFlags flags;
  uint32_t indexBase = 0;
  xenos::Endian indexEndian = {};
  uint32_t lineLoopClosingIndex = 0;
  uint32_t indexOffset = 0;
  uint32_t resetIndex = 0;
  std::array<uint32_t, 25> unused24{};

  std::array<float, 3> ndcScale{};
  float smallestPoint = 0;  ///< Point sizes are diameters in guest pixels.
  std::array<float, 3> ndcOffset{};
  float largestPoint = 0;
  std::array<float, 2> pointSize{};
  std::array<float, 2> inverseViewportExtent{};

  uint32_t texturesAtRenderScale = 0;                             ///< One bit for each fetch constant.
  std::array<uint8_t, xenos::kTextureFetchCount> textureSigns{};  ///< Four xenos::TextureSign, after the swizzle.
  std::array<uint32_t, xenos::kTextureFetchCount / 2> textureSwizzles{};

  float alphaReference = 0;
  uint32_t alphaToMask = 0;
  std::array<uint32_t, 2> unused280{};
  std::array<float, xenos::kColorTargetCount> colorScales{};  ///< Two to the power of each target's exponent bias.
  std::array<uint32_t, 48> unused304{};

  uint32_t smallestIndex = 0;
  uint32_t largestIndex = 0;
  float smallestTessellation = 0;
  float largestTessellation = 0;
  std::array<float, 2> drawScale{};
  std::array<float, 2> inverseDrawScale{};
  std::array<float, 2> inverseTargetScale{};

  void SetTextureSwizzle(uint32_t fetchConstant, uint32_t swizzle) {
    const uint32_t shift = fetchConstant % 2 * kSwizzleBits;
    uint32_t& word = textureSwizzles[fetchConstant / 2];
    word = (word & ~(kSwizzleMask << shift)) | ((swizzle & kSwizzleMask) << shift);
  }
};

static_assert(offsetof(SystemConstants, ndcScale) == 124 && offsetof(SystemConstants, texturesAtRenderScale) == 172 &&
              offsetof(SystemConstants, alphaReference) == 272 && offsetof(SystemConstants, colorScales) == 288 &&
              offsetof(SystemConstants, smallestIndex) == 496 && sizeof(SystemConstants) == 536);

}  // namespace rex::graphics
