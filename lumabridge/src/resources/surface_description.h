#pragma once

#include <compare>
#include <cstdint>

#include "lumabridge/src/profile.h"

namespace lumabridge {

// One guest render target or depth-stencil surface, as the game's device held it at a call.
struct SurfaceDescription {
  uint32_t object = 0;       // Guest address of the Direct3D surface; 0 when nothing is bound.
  uint32_t surfaceInfo = 0;  // In the layout of RB_SURFACE_INFO.
  uint32_t targetInfo = 0;   // In the layout of RB_COLOR_INFO or RB_DEPTH_INFO.
  uint32_t width = 0;        // Guest pixels.
  uint32_t height = 0;
  bool depth = false;

  [[nodiscard]] bool Present() const { return object != 0; }
  [[nodiscard]] uint32_t Pitch() const { return surfaceInfo & 0x3FFF; }
  [[nodiscard]] uint32_t MsaaLog2() const { return (surfaceInfo >> 16) & 0x3; }
  [[nodiscard]] uint32_t EdramBase() const { return targetInfo & 0xFFF; }
  [[nodiscard]] uint32_t Format() const { return (targetInfo >> 16) & 0xF; }
};

// What makes two surfaces the same piece of EDRAM. RenderTargets relies on the order of the fields.
struct TargetKey {
  TargetKey() = default;
  // Colour formats that differ only in how they blend get one key.
  explicit TargetKey(const SurfaceDescription& desc);

  auto operator<=>(const TargetKey&) const = default;

  bool depth = false;
  uint32_t edramBase = 0;
  uint32_t pitch = 0;
  uint32_t msaaLog2 = 0;
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Describes the guest's surface object at `address`; address 0 gives an absent surface.
[[nodiscard]] SurfaceDescription ReadTextureObject(const uint8_t* base, uint32_t address, bool depth,
                                                   const Profile::ObjectLayout& layout);

}  // namespace lumabridge
