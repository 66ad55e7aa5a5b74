// Where a texture's texels lie in guest memory. The guest, the read-back and the load shaders all follow this.
//
// A level is stored in blocks (a texel, or a compressed block), its pitch and its rows padded to whole tiles of 32x32
// blocks. Linear levels go row by row. Tiled levels go tile by tile, row by row, with the blocks of a tile in Z order.
// Depth slices follow each other; array slices, and the levels of the mip area, start on 4 KB boundaries.
// With packed mips, the levels that are at most 16 texels on every side share one level's storage, the tail.
#pragma once

#include <rex/graphics/xenos.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rex::graphics {

struct FormatInfo {
  std::string_view name;  ///< Empty for a format number that has none.
  uint32_t blockWidth = 1;
  uint32_t blockHeight = 1;
  uint32_t bitsPerTexel = 32;

  [[nodiscard]] constexpr uint32_t BytesPerBlock() const { return blockWidth * blockHeight * bitsPerTexel / 8; }
  [[nodiscard]] constexpr uint32_t BlocksAcross(uint32_t texels) const {
    return (texels + blockWidth - 1) / blockWidth;
  }
  [[nodiscard]] constexpr uint32_t BlocksDown(uint32_t texels) const {
    return (texels + blockHeight - 1) / blockHeight;
  }
};

[[nodiscard]] const FormatInfo& GetFormatInfo(xenos::TextureFormat format);

inline constexpr uint32_t kTileBlocks = 32;
inline constexpr uint32_t kMaxTextureLevels = 14;
inline constexpr uint32_t kNoPackedLevel = 0xFFFFFFFF;

[[nodiscard]] constexpr uint32_t LevelSize(uint32_t size, uint32_t level) { return std::max(size >> level, 1u); }

/// The byte offset of block (x, y) in a tiled level whose pitch is a multiple of kTileBlocks.
[[nodiscard]] constexpr uint32_t TiledOffset2D(uint32_t x, uint32_t y, uint32_t pitchBlocks,
                                               uint32_t bytesPerBlockLog2) {
  const auto spreadBits = [](uint32_t bits) {
    bits = (bits | (bits << 4)) & 0x0F0F;
    bits = (bits | (bits << 2)) & 0x3333;
    return (bits | (bits << 1)) & 0x5555;
  };
  const uint32_t tile = (y / kTileBlocks) * (pitchBlocks / kTileBlocks) + x / kTileBlocks;
  const uint32_t inTile = spreadBits(x % kTileBlocks) | (spreadBits(y % kTileBlocks) << 1);
  return (tile * kTileBlocks * kTileBlocks + inTile) << bytesPerBlockLog2;
}

struct BlockPosition {
  uint32_t x = 0, y = 0, z = 0;
};

/// Where a level starts within the packed tail, in blocks; none for a level too large to be packed.
[[nodiscard]] std::optional<BlockPosition> GetPackedMipOffset(uint32_t width, uint32_t height, uint32_t depth,
                                                              xenos::TextureFormat format, uint32_t level);

/// All that decides a texture's layout.
struct TextureShape {
  xenos::Dimension dimension = xenos::Dimension::k2D;
  uint32_t pitch = 0;  ///< Of the base level, in xenos::kTexturePitchUnit; raised to the width when it is less.
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depthOrArraySize = 1;
  bool tiled = false;
  xenos::TextureFormat format = xenos::TextureFormat::k_8_8_8_8;
  bool packedMips = false;
  uint32_t maxLevel = 0;

  /// A cube has six slices, and the levels end at 1x1, or at the base when the constant names no mips.
  [[nodiscard]] static TextureShape Of(const xenos::TextureFetch& fetch);

  bool operator==(const TextureShape&) const = default;

  [[nodiscard]] constexpr uint32_t Depth() const { return dimension == xenos::Dimension::k3D ? depthOrArraySize : 1; }
  [[nodiscard]] constexpr uint32_t ArraySize() const {
    return dimension == xenos::Dimension::k3D ? 1 : depthOrArraySize;
  }
};

/// Sizes that don't fit 32 bits are given as 0xFFFFFFFF, which no range check lets through.
struct TextureLayout {
  /// One stored level: a plain level, or the packed tail.
  struct Level {
    uint32_t rowPitchBytes = 0;
    uint32_t zSliceStrideBlockRows = 0;
    uint32_t arraySliceStrideBytes = 0;
    uint32_t xExtentBlocks = 0;
    uint32_t yExtentBlocks = 0;
    uint32_t zExtent = 0;
    uint32_t arraySliceExtentBytes = 0;  ///< From a slice's start to the end of its data.
    uint32_t dataExtentBytes = 0;        ///< From the level's start to the end of its last slice's data.
  };

  Level base;
  /// By level, up to the packed one, whose record is the whole tail. Record 0 is used only when the base itself is
  /// packed: it is then the tail of all the mips.
  std::array<Level, kMaxTextureLevels> mips;
  std::array<uint32_t, kMaxTextureLevels> mipOffsets{};  ///< In bytes from the mips' address.
  uint32_t mipsTotalExtentBytes = 0;
  uint32_t maxLevel = 0;
  uint32_t packedLevel = kNoPackedLevel;  ///< The first level of the tail.
  uint32_t arraySize = 1;
};

[[nodiscard]] TextureLayout GetTextureLayout(const TextureShape& shape);

/// The byte offset of a block, from the base address for level 0 and from the mips' address for the others.
[[nodiscard]] uint32_t GetBlockOffset(const TextureShape& shape, const TextureLayout& layout, uint32_t level,
                                      uint32_t arraySlice, BlockPosition block);

// Sampling

/// The fetch constant's swizzle, applied after the one that puts the host format's components in guest order.
[[nodiscard]] uint32_t GuestToHostSwizzle(uint32_t guestSwizzle, uint32_t hostFormatSwizzle);

/// The xenos::TextureSign of each component as the shader sees it, after the swizzle: two bits each, red lowest.
[[nodiscard]] uint8_t SwizzleSigns(const xenos::TextureFetch& fetch);

/// The clamp modes along x, y and z; axes that the dimension lacks, and all of a cube's, clamp to the edge.
[[nodiscard]] std::array<xenos::ClampMode, 3> GetClampModes(const xenos::TextureFetch& fetch);

struct MipRange {
  uint32_t lowest = 0, highest = 0;
};

/// The levels that a fetch may sample, within those the texture has.
[[nodiscard]] MipRange GetMipRange(const xenos::TextureFetch& fetch);

}  // namespace rex::graphics
