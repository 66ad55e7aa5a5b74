/*
 * Turns the game's surface objects into plain descriptions, and those into keys that compare equal
 * for the same piece of EDRAM. ReadTextureObject loads three words at the offsets that the
 * profile's layout gives, and TargetKey takes its fields from the bits of two of them.
 */
#include "lumabridge/src/resources/surface_description.h"

#include <rex/graphics/xenos.h>
#include <rex/memory/guest_access.h>

namespace lumabridge {
namespace {

using rex::graphics::xenos::ColorTargetFormat;

ColorTargetFormat StoredFormat(ColorTargetFormat format) {
  switch (format) {
    case ColorTargetFormat::k_2_10_10_10_AS_10_10_10_10: return ColorTargetFormat::k_2_10_10_10;
    case ColorTargetFormat::k_2_10_10_10_FLOAT_AS_16_16_16_16: return ColorTargetFormat::k_2_10_10_10_FLOAT;
    default: return format;
  }
}

// `bits` has to stay below 32, or the shift that builds the mask is undefined.
uint32_t BitField(uint32_t word, uint8_t shift, uint8_t bits) { return (word >> shift) & ((1u << bits) - 1); }

}  // namespace

// Depth formats are numbered separately, so only colour formats go through StoredFormat.
TargetKey::TargetKey(const SurfaceDescription& desc)
    : depth(desc.depth),
      edramBase(desc.EdramBase()),
      pitch(desc.Pitch()),
      msaaLog2(desc.MsaaLog2()),
      format(desc.depth ? desc.Format() : static_cast<uint32_t>(StoredFormat(ColorTargetFormat{desc.Format()}))),
      width(desc.width),
      height(desc.height) {}

SurfaceDescription ReadTextureObject(const uint8_t* base, uint32_t address, bool depth,
                                     const Profile::ObjectLayout& layout) {
  if (address == 0) return {};
  const auto field = [&](int32_t offset) { return rex::LoadGuest(base, address + static_cast<uint32_t>(offset)); };
  const uint32_t size = field(layout.surface_size);
  // The size fields hold one less than the extent: 1279 stands for 1280 pixels.
  return {.object = address,
          .surfaceInfo = field(layout.surface_info),
          .targetInfo = field(layout.surface_target_info),
          .width = BitField(size, layout.width_shift, layout.width_bits) + 1,
          .height = BitField(size, layout.height_shift, layout.height_bits) + 1,
          .depth = depth};
}

}  // namespace lumabridge
