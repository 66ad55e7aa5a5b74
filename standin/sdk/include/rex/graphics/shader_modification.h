// The 64-bit keys that tell the translations of one program apart. They are stored in files, so no field may move.
#pragma once

#include <rex/graphics/host_vertex_shader_type.h>

#include <bit>
#include <cstdint>

namespace rex::graphics {

struct VertexModification {
  uint32_t interpolators : 16 = 0;
  uint32_t pointOutput : 1 = 0;  ///< Expanded points: the coordinates within the point. Otherwise: the point's size.
  uint32_t dynamicRegisterCount : 8 = 0;
  uint32_t unused25 : 5 = 0;
  uint32_t userPlaneMode : 2 = 0;

  HostVertexShaderType hostType : 4 = {};
  uint32_t unused36 : 28 = 0;

  [[nodiscard]] static VertexModification FromKey(uint64_t key) { return std::bit_cast<VertexModification>(key); }
  [[nodiscard]] uint64_t Key() const { return std::bit_cast<uint64_t>(*this); }
};

struct PixelModification {
  uint32_t interpolators : 16 = 0;
  uint32_t centroidInterpolators : 16 = 0;

  uint32_t dynamicRegisterCount : 8 = 0;
  uint32_t paramGen : 1 = 0;  ///< One register starts with the pixel's position in x and y.
  uint32_t paramGenInterpolator : 4 = 0;
  uint32_t paramGenPoint : 1 = 0;  ///< And with the coordinates within the point in z and w.
  uint32_t earlyDepthStencil : 1 = 0;
  uint32_t unused47 : 17 = 0;

  [[nodiscard]] static PixelModification FromKey(uint64_t key) { return std::bit_cast<PixelModification>(key); }
  [[nodiscard]] uint64_t Key() const { return std::bit_cast<uint64_t>(*this); }
};

}  // namespace rex::graphics
