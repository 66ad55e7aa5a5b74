#pragma once

#include <Diligent/buffer.h>
#include <Diligent/fence.h>
#include <Diligent/pipeline_state.h>
#include <Diligent/query.h>
#include <Diligent/texture.h>

#include <string>

namespace Diligent {

// A request is any of the three; a device reports disabled or enabled.
enum DEVICE_FEATURE_STATE : uint8_t {
  DEVICE_FEATURE_STATE_DISABLED,
  DEVICE_FEATURE_STATE_ENABLED,
  DEVICE_FEATURE_STATE_OPTIONAL,
};

struct DeviceFeatures {
  DEVICE_FEATURE_STATE WireframeFill = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE OcclusionQueries = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE TimestampQueries = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE DurationQueries = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE DepthBiasClamp = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE DepthClamp = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE IndependentBlend = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE TextureCompressionBC = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE ShaderFloat16 = DEVICE_FEATURE_STATE_DISABLED;
  DEVICE_FEATURE_STATE AsyncShaderCompilation = DEVICE_FEATURE_STATE_DISABLED;
};

struct Version {
  uint32_t Major = 0;
  uint32_t Minor = 0;
};

struct RenderDeviceInfo {
  Version APIVersion;
  DeviceFeatures Features;
};

enum ADAPTER_VENDOR : uint8_t {
  ADAPTER_VENDOR_UNKNOWN,
  ADAPTER_VENDOR_NVIDIA,
  ADAPTER_VENDOR_AMD,
  ADAPTER_VENDOR_INTEL
};

struct TextureProperties {
  uint32_t MaxTexture2DDimension = 0;
  uint32_t MaxTexture2DArraySlices = 0;
  uint32_t MaxTexture3DDimension = 0;
  uint32_t MaxTextureCubeDimension = 0;
};

struct SamplerProperties {
  uint32_t MaxAnisotropy = 1;
};

struct GraphicsAdapterInfo {
  std::string Description;
  ADAPTER_VENDOR Vendor = ADAPTER_VENDOR_UNKNOWN;
  uint32_t VendorId = 0;
  uint32_t DeviceId = 0;
  TextureProperties Texture;
  SamplerProperties Sampler;
};

struct TextureFormatInfoExt {
  BIND_FLAGS BindFlags = BIND_NONE;  // What the device can do with the format.
};

class IThreadPool {
 public:
  virtual void WaitForAllTasks() = 0;

 protected:
  ~IThreadPool() = default;
};

// Makes objects, on any thread and while another thread uses the context. A failure is reported through the message
// callback and leaves the out argument null. Objects may outlive the device.
class IRenderDevice : public IObject {
 public:
  virtual void CreateBuffer(const BufferDesc& desc, const BufferData* data, IBuffer** buffer) = 0;
  virtual void CreateTexture(const TextureDesc& desc, const TextureData* data, ITexture** texture) = 0;
  virtual void CreateSampler(const SamplerDesc& desc, ISampler** sampler) = 0;
  virtual void CreateShader(const ShaderCreateInfo& info, IShader** shader) = 0;
  virtual void CreatePipelineResourceSignature(const PipelineResourceSignatureDesc& desc,
                                               IPipelineResourceSignature** signature) = 0;
  virtual void CreateGraphicsPipelineState(const GraphicsPipelineStateCreateInfo& info, IPipelineState** pipeline) = 0;
  virtual void CreateComputePipelineState(const ComputePipelineStateCreateInfo& info, IPipelineState** pipeline) = 0;
  virtual void CreatePipelineStateCache(const PipelineStateCacheCreateInfo& info, IPipelineStateCache** cache) = 0;
  virtual void CreateFence(const FenceDesc& desc, IFence** fence) = 0;
  virtual void CreateQuery(const QueryDesc& desc, IQuery** query) = 0;

  virtual const RenderDeviceInfo& GetDeviceInfo() const = 0;
  virtual const GraphicsAdapterInfo& GetAdapterInfo() const = 0;
  virtual TextureFormatInfoExt GetTextureFormatInfoExt(TEXTURE_FORMAT format) const = 0;
  // Null without asynchronous compilation.
  virtual IThreadPool* GetShaderCompilationThreadPool() = 0;

  // Frees released objects that the GPU has finished with.
  virtual void ReleaseStaleResources() = 0;
  // Waits for what was flushed.
  virtual void IdleGPU() = 0;
};

}  // namespace Diligent
