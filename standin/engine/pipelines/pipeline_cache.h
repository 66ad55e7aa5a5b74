#pragma once

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

// Drivers trust the data that they are given, so it is saved behind a checksum and tested before they see it.
class PipelineCache final : public IPipelineStateCache {
 public:
  static RefCntAutoPtr<PipelineCache> Create(std::shared_ptr<Gpu> gpu, const PipelineStateCacheCreateInfo& info);

  void GetData(IDataBlob** data) override;
  VkPipelineCache Handle() const { return *handle_; }

 private:
  std::shared_ptr<Gpu> gpu_;
  Owned<VkPipelineCache> handle_;
};

}  // namespace Diligent::vulkan
