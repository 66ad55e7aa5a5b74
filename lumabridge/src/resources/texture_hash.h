// The hashes that tell whether a guest texture's bytes really changed. All are XXH3 with 64 bits and no seed.
#pragma once

#include <rex/graphics/texture_layout.h>

#include <cstdint>
#include <span>
#include <vector>

namespace lumabridge {

struct ByteRange {
  uint32_t begin = 0;
  uint32_t end = 0;

  auto operator<=>(const ByteRange&) const = default;
};

// The bytes of the mip area to hash, ascending. The tile of a packed tail is mostly empty, and the game keeps other
// data there, whose changes must not count; in every other layout this is the whole area.
[[nodiscard]] std::vector<ByteRange> FindMipRanges(const rex::graphics::TextureShape& shape,
                                                   const rex::graphics::TextureLayout& layout);

[[nodiscard]] uint64_t HashGuestBytes(std::span<const uint8_t> bytes);
// Of the ranges' bytes, one after another.
[[nodiscard]] uint64_t HashRanges(const uint8_t* bytes, std::span<const ByteRange> ranges);

}  // namespace lumabridge
