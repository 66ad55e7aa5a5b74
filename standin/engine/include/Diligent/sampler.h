/*
 * Describes how textures are filtered and addressed: a caller fills a plain description, or takes
 * one of two ready constants, and a device makes a reference-counted sampler from it.
 */
#pragma once

#include <Diligent/object.h>

#include <limits>

namespace Diligent {

enum FILTER_TYPE : uint8_t { FILTER_TYPE_POINT, FILTER_TYPE_LINEAR, FILTER_TYPE_ANISOTROPIC };

enum TEXTURE_ADDRESS_MODE : uint8_t {
  TEXTURE_ADDRESS_WRAP,
  TEXTURE_ADDRESS_MIRROR,
  TEXTURE_ADDRESS_CLAMP,
  TEXTURE_ADDRESS_BORDER,
};

// Linear and clamped by default. Samplers never compare.
struct SamplerDesc {
  const char* Name = nullptr;
  FILTER_TYPE MinFilter = FILTER_TYPE_LINEAR;
  FILTER_TYPE MagFilter = FILTER_TYPE_LINEAR;
  FILTER_TYPE MipFilter = FILTER_TYPE_LINEAR;
  TEXTURE_ADDRESS_MODE AddressU = TEXTURE_ADDRESS_CLAMP;
  TEXTURE_ADDRESS_MODE AddressV = TEXTURE_ADDRESS_CLAMP;
  TEXTURE_ADDRESS_MODE AddressW = TEXTURE_ADDRESS_CLAMP;
  float MipLODBias = 0;
  uint32_t MaxAnisotropy = 0;
  float BorderColor[4] = {};  // Transparent black, opaque black or opaque white.
  float MinLOD = 0;
  // The largest float leaves the mip range open at the top, however many levels a texture has.
  float MaxLOD = std::numeric_limits<float>::max();
};

inline constexpr SamplerDesc kLinearClampSampler;
// Members not named here keep their defaults, so addressing stays clamped; the named ones must
// follow the order of declaration.
inline constexpr SamplerDesc kPointClampSampler{
    .MinFilter = FILTER_TYPE_POINT, .MagFilter = FILTER_TYPE_POINT, .MipFilter = FILTER_TYPE_POINT};

class ISampler : public IDeviceObject {
 public:
  virtual const SamplerDesc& GetDesc() const = 0;
};

}  // namespace Diligent
