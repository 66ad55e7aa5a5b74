/*
 * A sampler whose description and handle are set on construction and have no setters.
 */
#pragma once

#include <string>

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

class Sampler final : public ISampler {
 public:
  static RefCntAutoPtr<Sampler> Create(std::shared_ptr<Gpu> gpu, const SamplerDesc& desc);

  const SamplerDesc& GetDesc() const override { return desc_; }
  VkSampler Handle() const { return *handle_; }

 private:
  Sampler(std::shared_ptr<Gpu> gpu, const SamplerDesc& desc);

  std::shared_ptr<Gpu> gpu_;
  std::string name_;
  SamplerDesc desc_;
  // Declared after gpu_, so it is destroyed while the Gpu is still held.
  Owned<VkSampler> handle_;
};

}  // namespace Diligent::vulkan
