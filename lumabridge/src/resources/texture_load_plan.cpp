/*
 * Plans a texture load without touching the GPU: it only fills lists of dispatches and copies and
 * adds up the scratch bytes they need. For each stored level, AddDispatches reserves the next
 * stretch of the scratch buffer and returns its offset and strides. AddCopies then uses these to
 * find each slice of a level. The levels of a packed tail share one conversion, so they differ
 * only in where their copies start.
 */
#include "lumabridge/src/resources/texture_load_plan.h"

#include "base/bytes.h"

namespace lumabridge {
namespace {

using namespace rex::graphics;
using base::DivideRoundingUp;

class Planner {
 public:
  Planner(const TextureKey& key, const TextureLayout& layout, const HostFormat& host)
      : key_(key),
        layout_(layout),
        format_(GetFormatInfo(key.format)),
        shader_(GetLoadShaderInfo(host.loadShader)),
        hostBlocksAcross_(host.BlockCompressed() ? 1 : format_.blockWidth),
        hostBlocksDown_(host.BlockCompressed() ? 1 : format_.blockHeight) {}

  LoadPlan Plan(TextureParts parts) && {
    if (parts.base) AddCopies(0, AddDispatches(0));
    Converted converted;
    for (uint32_t level = 1; parts.mips && level <= layout_.maxLevel; ++level) {
      // Levels past the first of the tail reuse its conversion. With packedLevel 3 and maxLevel 5,
      // levels 1, 2 and 3 are converted, and 4 and 5 are copied from the storage of 3. Level 1 has
      // no earlier mip to reuse, so it is converted even when packedLevel is 0.
      const bool withPreviousLevel = level > 1 && level > layout_.packedLevel;
      if (!withPreviousLevel) converted = AddDispatches(level);
      AddCopies(level, converted);
    }
    return std::move(plan_);
  }

 private:
  // A stored level in the scratch buffer, in bytes.
  struct Converted {
    uint64_t offset = 0;
    uint32_t rowStride = 0;
    uint64_t depthStride = 0;
    uint64_t sliceStride = 0;
  };

  // Converts the storage that holds `level`.
  Converted AddDispatches(uint32_t level) {
    const uint32_t index = std::min(level, layout_.packedLevel);
    const TextureLayout::Level& guest = level == 0 ? layout_.base : layout_.mips[index];
    const bool packed = index == layout_.packedLevel;
    // A tail is converted as a whole, so its height is that of the storage and not of one level.
    const uint32_t height = packed ? guest.yExtentBlocks * format_.blockHeight : LevelSize(key_.height, level);
    const uint32_t rows = hostBlocksDown_ == 1 ? guest.yExtentBlocks : height;
    // A thread converts a fixed number of blocks, so the row is widened to whole threads. At 4
    // blocks a thread, 10 blocks take 3 threads and the stride has room for 12.
    const uint32_t threadsAcross = DivideRoundingUp(guest.xExtentBlocks, 1u << shader_.guestBlocksPerThreadLog2);

    Converted host{.offset = plan_.scratchBytes};
    host.rowStride =
        (threadsAcross << shader_.guestBlocksPerThreadLog2) * hostBlocksAcross_ * shader_.bytesPerHostBlock;
    host.depthStride = uint64_t{rows} * host.rowStride;
    host.sliceStride = host.depthStride * guest.zExtent;
    plan_.scratchBytes += host.sliceStride * layout_.arraySize;

    for (uint32_t slice = 0; slice < layout_.arraySize; ++slice) {
      // The guest pitch is in blocks for a tiled texture and in bytes for a linear one. Base
      // offsets start at the base data, mip offsets at the mip area.
      const TextureLoadConstants constants{
          .flags = TextureLoadFlags{.tiled = key_.tiled,
                                    .threeDimensional = key_.dimension == xenos::Dimension::k3D,
                                    .endian = key_.endian},
          .guestOffset = (level == 0 ? 0 : layout_.mipOffsets[index]) + slice * guest.arraySliceStrideBytes,
          .guestPitch = key_.tiled ? guest.rowPitchBytes / format_.BytesPerBlock() : guest.rowPitchBytes,
          .guestZStride = guest.zSliceStrideBlockRows,
          .sizeX = guest.xExtentBlocks,
          .sizeY = guest.yExtentBlocks,
          .sizeZ = guest.zExtent,
          .hostOffset = static_cast<uint32_t>(host.offset + slice * host.sliceStride),
          .hostPitch = host.rowStride,
          .height = height};
      plan_.dispatches.push_back({level == 0,
                                  constants,
                                  {DivideRoundingUp(threadsAcross, kLoadGroupWidth),
                                   DivideRoundingUp(guest.yExtentBlocks, kLoadGroupHeight), guest.zExtent}});
    }
    return host;
  }

  void AddCopies(uint32_t level, const Converted& host) {
    uint64_t start = host.offset;
    if (level >= layout_.packedLevel) {
      const BlockPosition origin =
          GetPackedMipOffset(key_.width, key_.height, key_.Depth(), key_.format, level).value();
      // The origin is in guest blocks and has to be turned into host blocks first. If a 4x4 block
      // becomes texels of 4 bytes, an origin of x 2 and y 1 skips 32 bytes and 4 rows.
      start += origin.x * hostBlocksAcross_ * shader_.bytesPerHostBlock + origin.y * hostBlocksDown_ * host.rowStride +
               origin.z * host.depthStride;
    }
    for (uint32_t slice = 0; slice < layout_.arraySize; ++slice) {
      // Each depth slice gets its own copy, one texel deep, with its source offset moved on by the
      // depth stride.
      for (uint32_t z = 0; z < LevelSize(key_.Depth(), level); ++z) {
        const Diligent::Box box{0, LevelSize(key_.width, level), 0, LevelSize(key_.height, level), z, z + 1};
        plan_.copies.push_back({level, slice, box, start + slice * host.sliceStride + z * host.depthStride,
                                host.rowStride, host.depthStride});
      }
    }
  }

  // Key and layout are only borrowed, so they must outlive the planner.
  const TextureKey& key_;
  const TextureLayout& layout_;
  const FormatInfo& format_;
  const LoadShaderInfo& shader_;
  // What one guest block becomes: itself, or its texels.
  const uint32_t hostBlocksAcross_;
  const uint32_t hostBlocksDown_;
  LoadPlan plan_;
};

}  // namespace

LoadPlan PlanTextureLoad(const TextureKey& key, const TextureLayout& layout, const HostFormat& host,
                         TextureParts parts) {
  return Planner(key, layout, host).Plan(parts);
}

}  // namespace lumabridge
