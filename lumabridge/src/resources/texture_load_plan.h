// How a guest texture gets into its host texture: compute dispatches convert it from the guest memory mirror into a
// scratch buffer, level by level (a packed tail counts as one) and slice by slice, and copies take it from there.
#pragma once

#include <Diligent/device_context.h>
#include <rex/graphics/texture_cache.h>
#include <rex/graphics/texture_load_shaders.h>

#include <cstdint>
#include <vector>

#include "lumabridge/src/resources/host_format.h"
#include "lumabridge/src/resources/texture_loader.h"

namespace lumabridge {

struct LoadDispatch {
  bool isBase = false;  // Whether it reads the base level's guest bytes, or the mips'.
  rex::graphics::TextureLoadConstants constants;
  Diligent::DispatchComputeAttribs groups;
};

struct LoadCopy {
  uint32_t level = 0;
  uint32_t slice = 0;
  Diligent::Box box;
  uint64_t sourceOffset = 0;  // In the scratch buffer; bytes, like the strides.
  uint32_t rowStride = 0;
  uint64_t depthStride = 0;
};

struct LoadPlan {
  std::vector<LoadDispatch> dispatches;
  std::vector<LoadCopy> copies;
  uint64_t scratchBytes = 0;
};

// `host` has a load shader.
[[nodiscard]] LoadPlan PlanTextureLoad(const rex::graphics::TextureKey& key, const rex::graphics::TextureLayout& layout,
                                       const HostFormat& host, TextureParts parts);

}  // namespace lumabridge
