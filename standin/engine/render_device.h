/*
 * Declares the device object through which an application makes buffers, pipelines, queries and
 * the rest. They are all built on the one Gpu held here, and the plain getters read from it or
 * from members filled by the constructor. Signatures and pipelines are also given the device's
 * placeholders, and pipelines its thread pool.
 */
#pragma once

#include "standin/engine/pipelines/pipeline.h"
#include "standin/engine/resources/query.h"

namespace Diligent::vulkan {

class RenderDevice final : public IRenderDeviceVk {
 public:
  RenderDevice(std::shared_ptr<Gpu> gpu, const EngineVkCreateInfo& info);

  void CreateBuffer(const BufferDesc& desc, const BufferData* data, IBuffer** buffer) override;
  void CreateTexture(const TextureDesc& desc, const TextureData* data, ITexture** texture) override;
  void CreateSampler(const SamplerDesc& desc, ISampler** sampler) override;
  void CreateShader(const ShaderCreateInfo& info, IShader** shader) override;
  void CreatePipelineResourceSignature(const PipelineResourceSignatureDesc& desc,
                                       IPipelineResourceSignature** signature) override;
  void CreateGraphicsPipelineState(const GraphicsPipelineStateCreateInfo& info, IPipelineState** pipeline) override;
  void CreateComputePipelineState(const ComputePipelineStateCreateInfo& info, IPipelineState** pipeline) override;
  void CreatePipelineStateCache(const PipelineStateCacheCreateInfo& info, IPipelineStateCache** cache) override;
  void CreateFence(const FenceDesc& desc, IFence** fence) override;
  void CreateQuery(const QueryDesc& desc, IQuery** query) override;

  const RenderDeviceInfo& GetDeviceInfo() const override { return info_; }
  const GraphicsAdapterInfo& GetAdapterInfo() const override { return adapter_; }
  TextureFormatInfoExt GetTextureFormatInfoExt(TEXTURE_FORMAT format) const override;
  // Null unless asynchronous shader compilation is enabled.
  IThreadPool* GetShaderCompilationThreadPool() override { return threads_.get(); }
  // Unlike IdleGPU, this does not wait for the queue first.
  void ReleaseStaleResources() override { gpu_->ReleaseStale(); }
  void IdleGPU() override;

  VkInstance GetVkInstance() const override { return gpu_->vk.GetInstance().Handle(); }
  VkPhysicalDevice GetVkPhysicalDevice() const override { return gpu_->vk.Physical(); }
  VkDevice GetVkDevice() const override { return gpu_->vk.Handle(); }
  const DeviceFeaturesVk& GetDeviceFeaturesVk() const override { return gpu_->vk.Caps().featuresVk; }
  PipelineLibraryStats GetPipelineLibraryStats() const override;
  MemoryStatsVk GetMemoryStats() const override { return gpu_->allocator.Stats(); }

  const std::shared_ptr<Gpu>& GetGpu() const { return gpu_; }

 private:
  // Must stay ahead of adapter_ and placeholders_, which are initialized from it in the order of
  // declaration.
  std::shared_ptr<Gpu> gpu_;
  RenderDeviceInfo info_;
  GraphicsAdapterInfo adapter_;
  Placeholders placeholders_;
  std::shared_ptr<QueryPool> queryPools_[QUERY_TYPE_NUM_TYPES];  // Null for a type whose feature is off.
  // Declared last and so destroyed first, while the placeholders and the Gpu reference still
  // exist.
  std::unique_ptr<ThreadPool> threads_;
};

}  // namespace Diligent::vulkan
