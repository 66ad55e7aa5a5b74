/*
 * Answers the engine's device calls over one shared Gpu. The constructor copies the device's
 * capabilities into the reported info, makes query pools for the features that are on and starts
 * compile threads if that feature is on. The Create methods then pass their arguments to the class
 * concerned and hand the new object to the caller; CreateQuery also checks its request here,
 * against the pools made at the start.
 */
#include "standin/engine/render_device.h"

#include <fmt/format.h>

#include "standin/engine/core/formats.h"
#include "standin/engine/core/messages.h"
#include "standin/engine/resources/buffer.h"
#include "standin/engine/resources/fence.h"
#include "standin/engine/resources/texture.h"

namespace Diligent::vulkan {

// The parameter is empty once moved into gpu_, so the later initializers read the member.
RenderDevice::RenderDevice(std::shared_ptr<Gpu> gpu, const EngineVkCreateInfo& info)
    : gpu_(std::move(gpu)), adapter_(gpu_->vk.GetInstance().Describe(gpu_->vk.Physical())), placeholders_(gpu_) {
  const Capabilities& caps = gpu_->vk.Caps();
  const DeviceFeatures& features = caps.features;
  info_ = {{VK_API_VERSION_MAJOR(caps.apiVersion), VK_API_VERSION_MINOR(caps.apiVersion)}, features};

  const auto makePool = [&](QUERY_TYPE type, DEVICE_FEATURE_STATE feature, VkQueryType vulkanType, uint32_t slotsEach) {
    // A pool left null here is what makes CreateQuery refuse the type.
    if (feature != DEVICE_FEATURE_STATE_ENABLED) return;
    queryPools_[type] = QueryPool::Create(gpu_, vulkanType, info.QueryPoolSizes[type] * slotsEach);
  };
  makePool(QUERY_TYPE_OCCLUSION, features.OcclusionQueries, VK_QUERY_TYPE_OCCLUSION, 1);
  makePool(QUERY_TYPE_TIMESTAMP, features.TimestampQueries, VK_QUERY_TYPE_TIMESTAMP, 1);
  // A duration is the difference of two timestamps, so each query takes two slots: a size of 100
  // asks for a pool of 200.
  makePool(QUERY_TYPE_DURATION, features.DurationQueries, VK_QUERY_TYPE_TIMESTAMP, 2);

  if (features.AsyncShaderCompilation == DEVICE_FEATURE_STATE_ENABLED) {
    // A count of 0 becomes 1, since a pool without threads would never run its tasks.
    threads_ = std::make_unique<ThreadPool>(std::max(info.NumAsyncShaderCompilationThreads, 1u));
  }
}

// Detach gives up the smart pointer's reference without releasing it, so the caller owns it and
// must release it. A refused buffer gives null.
void RenderDevice::CreateBuffer(const BufferDesc& desc, const BufferData* data, IBuffer** buffer) {
  *buffer = Buffer::Create(gpu_, desc, data).Detach();
}

void RenderDevice::CreateTexture(const TextureDesc& desc, const TextureData* data, ITexture** texture) {
  *texture = Texture::Create(gpu_, desc, data).Detach();
}

void RenderDevice::CreateSampler(const SamplerDesc& desc, ISampler** sampler) {
  *sampler = Sampler::Create(gpu_, desc).Detach();
}

void RenderDevice::CreateShader(const ShaderCreateInfo& info, IShader** shader) {
  *shader = Shader::Create(*gpu_, info).Detach();
}

void RenderDevice::CreatePipelineResourceSignature(const PipelineResourceSignatureDesc& desc,
                                                   IPipelineResourceSignature** signature) {
  *signature = Signature::Create(gpu_, placeholders_, desc).Detach();
}

// The thread pool is null when asynchronous compilation is off.
void RenderDevice::CreateGraphicsPipelineState(const GraphicsPipelineStateCreateInfo& info, IPipelineState** pipeline) {
  *pipeline = Pipeline::Create({gpu_, placeholders_, threads_.get()}, info).Detach();
}

void RenderDevice::CreateComputePipelineState(const ComputePipelineStateCreateInfo& info, IPipelineState** pipeline) {
  *pipeline = Pipeline::Create({gpu_, placeholders_, threads_.get()}, info).Detach();
}

void RenderDevice::CreatePipelineStateCache(const PipelineStateCacheCreateInfo& info, IPipelineStateCache** cache) {
  *cache = PipelineCache::Create(gpu_, info).Detach();
}

void RenderDevice::CreateFence(const FenceDesc&, IFence** fence) {
  *fence = RefCntAutoPtr<Fence>(new Fence(gpu_)).Detach();
}

void RenderDevice::CreateQuery(const QueryDesc& desc, IQuery** query) {
  *query = nullptr;
  // The range is tested first, as the type then indexes the array.
  if (desc.Type >= QUERY_TYPE_NUM_TYPES || !queryPools_[desc.Type]) {
    ReportError(fmt::format("query '{}' is refused: the device was made without its type", NameOrEmpty(desc.Name)));
    return;
  }
  *query = RefCntAutoPtr<Query>(new Query(queryPools_[desc.Type], desc.Type)).Detach();
}

TextureFormatInfoExt RenderDevice::GetTextureFormatInfoExt(TEXTURE_FORMAT format) const {
  const VkFormatFeatureFlags features = gpu_->vk.FormatFeatures(ToVkFormat(format));
  TextureFormatInfoExt info;
  for (const TextureBinding& binding : kTextureBindings) {
    if (features & binding.feature) info.BindFlags |= binding.flag;
  }
  return info;
}

void RenderDevice::IdleGPU() {
  // Waiting first lets the release that follows cover the work submitted so far.
  gpu_->queue.WaitIdle();
  gpu_->ReleaseStale();
}

PipelineLibraryStats RenderDevice::GetPipelineLibraryStats() const {
  const auto& stats = gpu_->libraryStats;
  // The values are matched by position, so their order must follow the fields of
  // PipelineLibraryStats.
  return {stats.partsCreated, stats.partsReused, stats.linked, stats.replaced, stats.madeWhole};
}

}  // namespace Diligent::vulkan
