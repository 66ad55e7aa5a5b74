#pragma once

#include <map>

#include "standin/engine/pipelines/shader.h"
#include "standin/engine/resources/sampler.h"

namespace Diligent::vulkan {

// What stands in a descriptor whose variable is not set: zeros, made when first needed. For any thread.
class Placeholders {
 public:
  explicit Placeholders(std::shared_ptr<Gpu> gpu) : gpu_(std::move(gpu)) {}

  // What IShaderResourceVariable::Set would take for such a resource. Null on failure.
  RefCntAutoPtr<IDeviceObject> For(SHADER_RESOURCE_TYPE type, const ImageShape& shape = {});

 private:
  RefCntAutoPtr<IDeviceObject> Make(SHADER_RESOURCE_TYPE type, const ImageShape& shape) const;
  RefCntAutoPtr<IDeviceObject> MakeBuffer(BIND_FLAGS bindFlags) const;
  RefCntAutoPtr<IDeviceObject> MakeTexture(TEXTURE_VIEW_TYPE viewType, const ImageShape& shape) const;

  std::shared_ptr<Gpu> gpu_;
  std::mutex mutex_;
  std::map<std::pair<SHADER_RESOURCE_TYPE, ImageShape>, RefCntAutoPtr<IDeviceObject>> objects_;
};

}  // namespace Diligent::vulkan
