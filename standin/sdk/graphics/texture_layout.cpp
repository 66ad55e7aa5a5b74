/*
 * Works out where the blocks of a guest texture lie in memory, and translates related fetch fields
 * for the host. A fetch constant becomes a TextureShape, GetTextureLayout turns the shape into
 * strides, extents and mip offsets, and GetBlockOffset combines both to place one block. The
 * smallest levels of a texture with packed mips share one storage, the tail, and each has its own
 * origin inside it. Sizes are computed in 64 bits and saturated when stored. The functions keep no
 * state between calls, but a layout must be used with the shape it was made from.
 */
#include <rex/graphics/texture_layout.h>

#include <limits>

namespace rex::graphics {
namespace {

using xenos::Dimension;
using xenos::TextureFormat;

// Indexed by the format's enum value; formats not listed keep the default record. The numbers are
// block width, block height and bits per texel.
constexpr auto kFormats = [] {
  std::array<FormatInfo, xenos::kTextureFormatCount> formats;
#define FORMAT(name, ...) formats[static_cast<size_t>(TextureFormat::name)] = {#name, __VA_ARGS__}
  FORMAT(k_8, 1, 1, 8);
  FORMAT(k_1_5_5_5, 1, 1, 16);
  FORMAT(k_5_6_5, 1, 1, 16);
  FORMAT(k_6_5_5, 1, 1, 16);
  FORMAT(k_8_8_8_8, 1, 1, 32);
  FORMAT(k_2_10_10_10, 1, 1, 32);
  FORMAT(k_8_A, 1, 1, 8);
  FORMAT(k_8_8, 1, 1, 16);
  // Two texels share one block, so 16 bits per texel make a block of 4 bytes.
  FORMAT(k_Cr_Y1_Cb_Y0_REP, 2, 1, 16);
  FORMAT(k_Y1_Cr_Y0_Cb_REP, 2, 1, 16);
  FORMAT(k_4_4_4_4, 1, 1, 16);
  FORMAT(k_10_11_11, 1, 1, 32);
  FORMAT(k_11_11_10, 1, 1, 32);
  // 4x4 texels at 4 bits each make a block of 8 bytes.
  FORMAT(k_DXT1, 4, 4, 4);
  FORMAT(k_DXT2_3, 4, 4, 8);
  FORMAT(k_DXT4_5, 4, 4, 8);
  FORMAT(k_24_8, 1, 1, 32);
  FORMAT(k_24_8_FLOAT, 1, 1, 32);
  FORMAT(k_16, 1, 1, 16);
  FORMAT(k_16_16, 1, 1, 32);
  FORMAT(k_16_16_16_16, 1, 1, 64);
  FORMAT(k_16_EXPAND, 1, 1, 16);
  FORMAT(k_16_16_EXPAND, 1, 1, 32);
  FORMAT(k_16_16_16_16_EXPAND, 1, 1, 64);
  FORMAT(k_16_FLOAT, 1, 1, 16);
  FORMAT(k_16_16_FLOAT, 1, 1, 32);
  FORMAT(k_16_16_16_16_FLOAT, 1, 1, 64);
  FORMAT(k_32_FLOAT, 1, 1, 32);
  FORMAT(k_32_32_FLOAT, 1, 1, 64);
  FORMAT(k_32_32_32_32_FLOAT, 1, 1, 128);
  FORMAT(k_DXN, 4, 4, 8);
  FORMAT(k_8_8_8_8_AS_16_16_16_16, 1, 1, 32);
  FORMAT(k_DXT1_AS_16_16_16_16, 4, 4, 4);
  FORMAT(k_DXT2_3_AS_16_16_16_16, 4, 4, 8);
  FORMAT(k_DXT4_5_AS_16_16_16_16, 4, 4, 8);
  FORMAT(k_2_10_10_10_AS_16_16_16_16, 1, 1, 32);
  FORMAT(k_10_11_11_AS_16_16_16_16, 1, 1, 32);
  FORMAT(k_11_11_10_AS_16_16_16_16, 1, 1, 32);
  FORMAT(k_32_32_32_FLOAT, 1, 1, 96);
  FORMAT(k_DXT3A, 4, 4, 4);
  FORMAT(k_DXT5A, 4, 4, 4);
  FORMAT(k_CTX1, 4, 4, 4);
#undef FORMAT
  return formats;
}();

constexpr uint64_t kSliceAlignment = 4096;
// Levels whose longest side is at most this many texels go into the tail.
constexpr uint32_t kLargestPackedSide = 16;

// The tail's levels, largest first, in texels. All lie on 4x4 boundaries, so compressed formats use the same places.
constexpr std::array<BlockPosition, 5> kTailPlaces{{{16, 0}, {0, 0}, {8, 0}, {12, 0}, {12, 4}}};

// Also works for alignments that aren't powers of two. 33 aligned to 32 gives 64, and 0 stays 0.
constexpr uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// An oversized result becomes the largest 32-bit value, so that later size checks still see it as
// too large.
constexpr uint32_t Saturate(uint64_t bytes) {
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()));
}

// A 256x64 texture packs from level 4 on, where its longer side is down to 16. One that starts at
// 16 or less gives 0, so even its base level has a place in the tail.
uint32_t FirstPackedLevel(uint32_t width, uint32_t height, uint32_t depth) {
  const uint32_t longestSide = std::max({width, height, depth});
  uint32_t level = 0;
  while (LevelSize(longestSide, level) > kLargestPackedSide) ++level;
  return level;
}

// Levels outside the tail, and all levels without packed mips, start at the origin of their own
// storage.
BlockPosition LevelOrigin(const TextureShape& shape, uint32_t level) {
  if (!shape.packedMips) return {};
  return GetPackedMipOffset(shape.width, shape.height, shape.Depth(), shape.format, level).value_or(BlockPosition{});
}

// The record of the storage that holds the levels from `first` to `last`; more than one only for the tail.
TextureLayout::Level StoredLevel(const TextureShape& shape, uint32_t first, uint32_t last, uint32_t leastPitchTexels) {
  const FormatInfo& format = GetFormatInfo(shape.format);
  TextureLayout::Level record;
  // The extents grow to the box that covers every level at its place. For a 256x256 texture with
  // 1x1 blocks the tail holds levels 4 to 8; level 4 is 16x16 at (16, 0), so the box is 32 by 16
  // blocks.
  for (uint32_t level = first; level <= last; ++level) {
    const BlockPosition origin = LevelOrigin(shape, level);
    record.xExtentBlocks =
        std::max(record.xExtentBlocks, origin.x + format.BlocksAcross(LevelSize(shape.width, level)));
    record.yExtentBlocks = std::max(record.yExtentBlocks, origin.y + format.BlocksDown(LevelSize(shape.height, level)));
  }
  // The first level is the deepest, so its depth covers the others.
  record.zExtent = LevelSize(shape.Depth(), first);

  const uint64_t blockBytes = format.BytesPerBlock();
  // Only the base level passes in a pitch of its own. The extent takes over where it is larger, as
  // when a small packed base level is moved to the right by its origin.
  const uint64_t pitchBlocks =
      AlignUp(std::max(format.BlocksAcross(leastPitchTexels), record.xExtentBlocks), kTileBlocks);
  const uint64_t rowBytes = pitchBlocks * blockBytes;
  const uint64_t rows = AlignUp(record.yExtentBlocks, kTileBlocks);
  // All depth planes of a 3D texture form one slice, and only the slice as a whole is aligned.
  const uint64_t sliceStride = AlignUp(rowBytes * rows * record.zExtent, kSliceAlignment);
  // The last plane counts only up to its last data, so the extent can end before the stride does.
  // A linear plane of 10 by 3 blocks of 4 bytes with rows of 128 bytes takes 2 * 128 + 40 = 296
  // bytes; tiled data is counted in whole tiles.
  const uint64_t lastPlaneBytes =
      shape.tiled
          ? (rows - kTileBlocks) * rowBytes + AlignUp(record.xExtentBlocks, kTileBlocks) * kTileBlocks * blockBytes
          : (record.yExtentBlocks - 1) * rowBytes + record.xExtentBlocks * blockBytes;
  // The byte order is defined on whole words, so a last block may have its bytes anywhere in its word.
  const uint64_t sliceExtent = AlignUp(rowBytes * rows * (record.zExtent - 1) + lastPlaneBytes, sizeof(uint32_t));

  record.rowPitchBytes = Saturate(rowBytes);
  record.zSliceStrideBlockRows = Saturate(rows);
  record.arraySliceStrideBytes = Saturate(sliceStride);
  record.arraySliceExtentBytes = Saturate(sliceExtent);
  // The last slice adds its extent instead of a full stride. Six cube faces with a stride of 8192
  // and an extent of 5000 take 5 * 8192 + 5000 = 45960 bytes.
  record.dataExtentBytes = Saturate(sliceStride * (shape.ArraySize() - 1) + sliceExtent);
  return record;
}

}  // namespace

const FormatInfo& GetFormatInfo(TextureFormat format) {
  // The remainder keeps a value past the end of the table from reading outside it.
  return kFormats[static_cast<size_t>(format) % kFormats.size()];
}

std::optional<BlockPosition> GetPackedMipOffset(uint32_t width, uint32_t height, uint32_t depth, TextureFormat format,
                                                uint32_t level) {
  const uint32_t first = FirstPackedLevel(width, height, depth);
  // Gives nothing for levels before the tail and for those past its five places.
  if (level < first || level - first >= kTailPlaces.size()) return std::nullopt;
  const FormatInfo& info = GetFormatInfo(format);
  const BlockPosition& place = kTailPlaces[level - first];
  // Places are in texels and the result in blocks: the place (12, 4) becomes block (3, 1) for a
  // format with 4x4 blocks.
  return BlockPosition{place.x / info.blockWidth, place.y / info.blockHeight};
}

TextureShape TextureShape::Of(const xenos::TextureFetch& fetch) {
  TextureShape shape{.dimension = fetch.dimension,
                     .pitch = fetch.pitch,
                     .width = fetch.Width(),
                     .height = fetch.dimension == Dimension::k1D ? 1 : fetch.Height(),
                     .depthOrArraySize = fetch.dimension == Dimension::Cube ? xenos::kCubeFaces : fetch.Depth(),
                     .tiled = fetch.tiled != 0,
                     .format = fetch.format,
                     .packedMips = fetch.packedMips != 0};
  // Without a mip page only the base level counts. Otherwise the last level is the one where the
  // longest side reaches 1: for 256x128 that is level 8, even if the fetch asks for more.
  if (fetch.mipPage != 0) {
    const uint32_t lastLevel =
        static_cast<uint32_t>(std::bit_width(std::max({shape.width, shape.height, shape.Depth()}))) - 1;
    shape.maxLevel = std::min(uint32_t{fetch.mipMaxLevel}, lastLevel);
  }
  return shape;
}

TextureLayout GetTextureLayout(const TextureShape& shape) {
  TextureLayout layout;
  layout.arraySize = shape.ArraySize();
  layout.maxLevel = std::min(shape.maxLevel, kMaxTextureLevels - 1);
  if (shape.packedMips) layout.packedLevel = FirstPackedLevel(shape.width, shape.height, shape.Depth());
  layout.base = StoredLevel(shape, 0, 0, shape.pitch * xenos::kTexturePitchUnit);

  uint64_t offset = 0;
  for (uint32_t level = 1; level <= layout.maxLevel; ++level) {
    const bool tail = level >= layout.packedLevel;
    // The whole tail is recorded under packedLevel, and GetBlockOffset picks its record in the
    // same way. If packedLevel is 0, levels 1 and up land in `mips[0]`, while the base level keeps
    // its separate record.
    const uint32_t index = std::min(level, layout.packedLevel);
    const TextureLayout::Level& record = layout.mips[index] =
        StoredLevel(shape, level, tail ? layout.maxLevel : level, 0);
    layout.mipOffsets[index] = Saturate(offset);
    layout.mipsTotalExtentBytes = Saturate(offset + record.dataExtentBytes);
    // The next level starts after full strides, whereas the total extent above ends with the last
    // level's data.
    offset += uint64_t{record.arraySliceStrideBytes} * layout.arraySize;
    if (tail) break;
  }
  return layout;
}

// The result counts from the base address for level 0 and from the mip address for the others. In
// a linear level with rows of 512 bytes and blocks of 4, block (3, 2) of the first slice lies 2 *
// 512 + 12 = 1036 bytes into the level, if its origin is zero.
uint32_t GetBlockOffset(const TextureShape& shape, const TextureLayout& layout, uint32_t level, uint32_t arraySlice,
                        BlockPosition block) {
  const uint32_t index = std::min(level, layout.packedLevel);
  const TextureLayout::Level& record = level == 0 ? layout.base : layout.mips[index];
  const uint32_t blockBytes = GetFormatInfo(shape.format).BytesPerBlock();
  const BlockPosition origin = LevelOrigin(shape, level);
  const uint32_t x = origin.x + block.x;
  const uint32_t row = (origin.z + block.z) * record.zSliceStrideBlockRows + origin.y + block.y;
  const uint32_t inSlice = shape.tiled ? TiledOffset2D(x, row, record.rowPitchBytes / blockBytes, 0) * blockBytes
                                       : row * record.rowPitchBytes + x * blockBytes;
  return (level == 0 ? 0 : layout.mipOffsets[index]) + arraySlice * record.arraySliceStrideBytes + inSlice;
}

// Chains two swizzles: the guest's choice of channel is looked up in the host format's swizzle. If
// the guest wants B and the host swizzle has R in that place, the result names R. Constants skip
// the lookup, and any source other than a channel or One becomes Zero.
uint32_t GuestToHostSwizzle(uint32_t guestSwizzle, uint32_t hostFormatSwizzle) {
  uint32_t swizzle = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    xenos::SwizzleSource source = xenos::SwizzleComponent(guestSwizzle, component);
    if (source <= xenos::SwizzleSource::A) {
      source = xenos::SwizzleComponent(hostFormatSwizzle, static_cast<uint32_t>(source));
    } else if (source != xenos::SwizzleSource::One) {
      source = xenos::SwizzleSource::Zero;
    }
    swizzle |= static_cast<uint32_t>(source) << (3 * component);
  }
  return swizzle;
}

// Signs are stored by source channel and returned by the component that reads it, two bits each.
// If the first component reads channel 2, bits 4 and 5 of the fetch move to bits 0 and 1.
// Components with a constant source keep 0.
uint8_t SwizzleSigns(const xenos::TextureFetch& fetch) {
  uint32_t signs = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    const xenos::SwizzleSource source = xenos::SwizzleComponent(fetch.swizzle, component);
    if (source > xenos::SwizzleSource::A) continue;
    signs |= ((fetch.signs >> (2 * static_cast<uint32_t>(source))) & 3u) << (2 * component);
  }
  return static_cast<uint8_t>(signs);
}

// Axes that the dimension doesn't have clamp to the edge, and a cube does so on all three whatever
// the fetch says.
std::array<xenos::ClampMode, 3> GetClampModes(const xenos::TextureFetch& fetch) {
  constexpr auto kEdge = xenos::ClampMode::ClampToEdge;
  switch (fetch.dimension) {
    case Dimension::k1D: return {fetch.clampX, kEdge, kEdge};
    case Dimension::k2D: return {fetch.clampX, fetch.clampY, kEdge};
    case Dimension::k3D: return {fetch.clampX, fetch.clampY, fetch.clampZ};
    case Dimension::Cube: break;
  }
  return {kEdge, kEdge, kEdge};
}

MipRange GetMipRange(const xenos::TextureFetch& fetch) {
  const uint32_t highest = TextureShape::Of(fetch).maxLevel;
  // Capping the lower end keeps the range from turning round: a minimum of 5 with a highest level
  // of 3 gives 3 to 3.
  return {std::min(uint32_t{fetch.mipMinLevel}, highest), highest};
}

}  // namespace rex::graphics
