// Vendors' upscalers behind one interface. The engine has none of its own: they come from a provider.
#pragma once

#include <Diligent/graphics_types.h>
#include <Diligent/object.h>
#include <Diligent/texture_format.h>

#include <array>
#include <functional>
#include <string>

namespace Diligent {

using SuperResolutionVariantId = std::array<uint8_t, 16>;

enum SUPER_RESOLUTION_TYPE : uint8_t { SUPER_RESOLUTION_TYPE_SPATIAL, SUPER_RESOLUTION_TYPE_TEMPORAL };

enum SUPER_RESOLUTION_OPTIMIZATION_TYPE : uint8_t {
  SUPER_RESOLUTION_OPTIMIZATION_TYPE_NATIVE = 0,
  SUPER_RESOLUTION_OPTIMIZATION_TYPE_QUALITY = 1,
  SUPER_RESOLUTION_OPTIMIZATION_TYPE_BALANCED = 2,
  SUPER_RESOLUTION_OPTIMIZATION_TYPE_PERFORMANCE = 3,
  SUPER_RESOLUTION_OPTIMIZATION_TYPE_ULTRA_PERFORMANCE = 4,
};

enum SUPER_RESOLUTION_FLAGS : uint32_t { SUPER_RESOLUTION_FLAG_NONE = 0, SUPER_RESOLUTION_FLAG_AUTO_EXPOSURE = 1 };

struct SuperResolutionInfo {
  std::string Name;
  SuperResolutionVariantId VariantId = {};
  SUPER_RESOLUTION_TYPE Type = SUPER_RESOLUTION_TYPE_SPATIAL;
  bool SupportsNativeResolution = false;
};

struct SuperResolutionSourceSettingsAttribs {
  SuperResolutionVariantId VariantId = {};
  uint32_t OutputWidth = 0;
  uint32_t OutputHeight = 0;
  SUPER_RESOLUTION_OPTIMIZATION_TYPE OptimizationType = SUPER_RESOLUTION_OPTIMIZATION_TYPE_NATIVE;
};

// Zeros when the variant has no such mode.
struct SuperResolutionSourceSettings {
  uint32_t OptimalInputWidth = 0;
  uint32_t OptimalInputHeight = 0;
};

struct SuperResolutionDesc {
  const char* Name = nullptr;
  SuperResolutionVariantId VariantId = {};
  uint32_t InputWidth = 0;
  uint32_t InputHeight = 0;
  uint32_t OutputWidth = 0;
  uint32_t OutputHeight = 0;
  TEXTURE_FORMAT OutputFormat = TEX_FORMAT_UNKNOWN;
  TEXTURE_FORMAT ColorFormat = TEX_FORMAT_UNKNOWN;
  TEXTURE_FORMAT DepthFormat = TEX_FORMAT_UNKNOWN;
  TEXTURE_FORMAT MotionFormat = TEX_FORMAT_UNKNOWN;
  SUPER_RESOLUTION_FLAGS Flags = SUPER_RESOLUTION_FLAG_NONE;
  SUPER_RESOLUTION_OPTIMIZATION_TYPE OptimizationType = SUPER_RESOLUTION_OPTIMIZATION_TYPE_NATIVE;
  uint8_t RenderPreset = 0;  // 0: the vendor's choice; 1 to 26: presets A to Z.
};

struct ExecuteSuperResolutionAttribs {
  IDeviceContext* pContext = nullptr;
  RESOURCE_STATE_TRANSITION_MODE StateTransitionMode = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
  ITextureView* pColorTextureSRV = nullptr;
  ITextureView* pDepthTextureSRV = nullptr;
  ITextureView* pMotionVectorsSRV = nullptr;
  ITextureView* pOutputTextureView = nullptr;  // Unordered access.
  float JitterX = 0;
  float JitterY = 0;
  float MotionVectorScaleX = 1;
  float MotionVectorScaleY = 1;
  float PreExposure = 1;
  float ExposureScale = 1;
  float Sharpness = 0;
  float CameraNear = 0;  // Above CameraFar: the depth is inverted.
  float CameraFar = 0;
  bool ResetHistory = false;
};

class ISuperResolution : public IDeviceObject {
 public:
  virtual const SuperResolutionDesc& GetDesc() const = 0;
  virtual void Execute(const ExecuteSuperResolutionAttribs& attribs) = 0;
};

class ISuperResolutionFactory : public IObject {
 public:
  // Without `variants` it gives the count; with them it fills at most `count`.
  virtual void EnumerateVariants(uint32_t& count, SuperResolutionInfo* variants) = 0;
  virtual void GetSourceSettings(const SuperResolutionSourceSettingsAttribs& attribs,
                                 SuperResolutionSourceSettings& settings) = 0;
  virtual void CreateSuperResolution(const SuperResolutionDesc& desc, ISuperResolution** upscaler) = 0;
};

struct SuperResolutionFactoryCreateInfo {
  IRenderDevice* pDevice = nullptr;
  bool VerboseLog = false;
};

using SuperResolutionProvider =
    std::function<RefCntAutoPtr<ISuperResolutionFactory>(const SuperResolutionFactoryCreateInfo&)>;

// Before any factory is made; an empty provider removes the last one.
void SetSuperResolutionProvider(SuperResolutionProvider provider);

// The provider's factory; without a provider, one that lists no variant.
void CreateSuperResolutionFactory(const SuperResolutionFactoryCreateInfo& info, ISuperResolutionFactory** factory);

}  // namespace Diligent
