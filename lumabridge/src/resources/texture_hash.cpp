/*
 * Picks the bytes of a texture's mip area that matter and hashes them. FindMipRanges takes the
 * levels before the packed tail as whole extents and the tail block by block, then merges the
 * pieces. HashRanges expects those ranges together with a pointer to the start of the same mip
 * area, since the offsets count from there.
 */
#include "lumabridge/src/resources/texture_hash.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>

#include "base/bytes.h"

namespace lumabridge {
namespace {

using namespace rex::graphics;

void AddBlocks(std::vector<ByteRange>& ranges, const TextureShape& shape, const TextureLayout& layout, uint32_t level,
               uint32_t slice) {
  // Whole words, because the byte order may put a small block anywhere in its word.
  constexpr uint32_t kWord = sizeof(uint32_t);
  const FormatInfo& format = GetFormatInfo(shape.format);
  for (uint32_t y = 0; y < format.BlocksDown(LevelSize(shape.height, level)); ++y) {
    for (uint32_t x = 0; x < format.BlocksAcross(LevelSize(shape.width, level)); ++x) {
      const uint32_t offset = GetBlockOffset(shape, layout, level, slice, {x, y});
      // A 2-byte block at offset 6 gives the range 4 to 8.
      ranges.push_back({offset / kWord * kWord, base::AlignUp(offset + format.BytesPerBlock(), kWord)});
    }
  }
}

// Sorted, merged and cut to the mip area, whose end a block of the tail may pass.
std::vector<ByteRange> Merged(std::vector<ByteRange> ranges, uint32_t extent) {
  // Merging looks only at the last range, so it needs them ordered by their beginning.
  std::ranges::sort(ranges);
  std::vector<ByteRange> merged;
  for (ByteRange range : ranges) {
    range.end = std::min(range.end, extent);
    if (range.begin >= range.end) continue;
    // Ranges that touch are joined too: 0 to 4 and 4 to 8 become 0 to 8. Only a gap starts a new
    // one.
    if (merged.empty() || merged.back().end < range.begin) merged.push_back(range);
    merged.back().end = std::max(merged.back().end, range.end);
  }
  return merged;
}

}  // namespace

std::vector<ByteRange> FindMipRanges(const TextureShape& shape, const TextureLayout& layout) {
  const uint32_t tail = layout.packedLevel;
  // The tiling places blocks whose size is a power of two.
  if (tail == 0 || tail > layout.maxLevel || !shape.tiled || shape.dimension != xenos::Dimension::k2D ||
      !std::has_single_bit(GetFormatInfo(shape.format).BytesPerBlock())) {
    // Without a separate tail that can be split into blocks, one range covers everything.
    return {{0, layout.mipsTotalExtentBytes}};
  }

  std::vector<ByteRange> ranges;
  for (uint32_t level = 1; level < tail; ++level) {
    ranges.push_back({layout.mipOffsets[level], layout.mipOffsets[level] + layout.mips[level].dataExtentBytes});
  }
  for (uint32_t level = tail; level <= layout.maxLevel; ++level) {
    for (uint32_t slice = 0; slice < layout.arraySize; ++slice) AddBlocks(ranges, shape, layout, level, slice);
  }
  return Merged(std::move(ranges), layout.mipsTotalExtentBytes);
}

uint64_t HashGuestBytes(std::span<const uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

uint64_t HashRanges(const uint8_t* bytes, std::span<const ByteRange> ranges) {
  XXH3_state_t state{};
  XXH3_64bits_reset(&state);
  // The state carries over between ranges, so the result is that of their bytes joined together,
  // and the gaps have no influence on it.
  for (const ByteRange& range : ranges) XXH3_64bits_update(&state, bytes + range.begin, range.end - range.begin);
  return XXH3_64bits_digest(&state);
}

}  // namespace lumabridge
