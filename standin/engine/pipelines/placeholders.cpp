/*
 * Makes zero-filled buffers, tiny textures and a sampler to fill descriptors, and keeps one for
 * each pair of resource type and image shape. For looks in the map and calls Make on a miss, which
 * picks the helper for the type. Signature::FromSlots asks for one for each slot that has a
 * descriptor.
 */
#include "standin/engine/pipelines/placeholders.h"

#include "standin/engine/resources/buffer.h"
#include "standin/engine/resources/texture.h"

namespace Diligent::vulkan {
namespace {

// The largest constant buffer, and a sample count, that every device has.
constexpr size_t kBufferSize = 16384;
constexpr uint32_t kSamples = 4;

}  // namespace

// The lock is held while the object is made, so two threads asking for the same pair share one. A
// failure leaves null in the entry, and the next call tries again.
RefCntAutoPtr<IDeviceObject> Placeholders::For(SHADER_RESOURCE_TYPE type, const ImageShape& shape) {
  const std::scoped_lock lock(mutex_);
  RefCntAutoPtr<IDeviceObject>& object = objects_[{type, shape}];
  if (!object) object = Make(type, shape);
  return object;
}

RefCntAutoPtr<IDeviceObject> Placeholders::Make(SHADER_RESOURCE_TYPE type, const ImageShape& shape) const {
  switch (type) {
    case SHADER_RESOURCE_TYPE_CONSTANT_BUFFER: return MakeBuffer(BIND_UNIFORM_BUFFER);
    case SHADER_RESOURCE_TYPE_BUFFER_SRV: return MakeBuffer(BIND_SHADER_RESOURCE);
    case SHADER_RESOURCE_TYPE_BUFFER_UAV: return MakeBuffer(BIND_UNORDERED_ACCESS);
    case SHADER_RESOURCE_TYPE_TEXTURE_SRV: return MakeTexture(TEXTURE_VIEW_SHADER_RESOURCE, shape);
    case SHADER_RESOURCE_TYPE_TEXTURE_UAV: return MakeTexture(TEXTURE_VIEW_UNORDERED_ACCESS, shape);
    case SHADER_RESOURCE_TYPE_SAMPLER: return Sampler::Create(gpu_, kPointClampSampler);
  }
  // Reached by types outside the cases. Signature::FindFault refuses a layout with such a null.
  return nullptr;
}

RefCntAutoPtr<IDeviceObject> Placeholders::MakeBuffer(BIND_FLAGS bindFlags) const {
  const std::vector<std::byte> zeros(kBufferSize);
  const BufferData data{zeros.data(), zeros.size()};
  const RefCntAutoPtr<Buffer> buffer = Buffer::Create(
      gpu_, {.Name = "placeholder", .Size = kBufferSize, .BindFlags = bindFlags, .Mode = BUFFER_MODE_RAW}, &data);
  // A constant buffer is handed out as itself, the other kinds as a view. A failed buffer leaves
  // here too, before its view is asked for.
  if (!buffer || bindFlags == BIND_UNIFORM_BUFFER) return buffer;
  return buffer->GetDefaultView(bindFlags == BIND_SHADER_RESOURCE ? BUFFER_VIEW_SHADER_RESOURCE
                                                                  : BUFFER_VIEW_UNORDERED_ACCESS);
}

RefCntAutoPtr<IDeviceObject> Placeholders::MakeTexture(TEXTURE_VIEW_TYPE viewType, const ImageShape& shape) const {
  // A cube needs six layers, one for each face.
  const RefCntAutoPtr<Texture> texture =
      Texture::Create(gpu_,
                      {.Name = "placeholder",
                       .Type = shape.dimension,
                       .Width = 1,
                       .Height = 1,
                       .ArraySize = shape.dimension == RESOURCE_DIM_TEX_CUBE ? 6u : 1u,
                       .Format = shape.format,
                       .SampleCount = shape.multisampled ? kSamples : 1,
                       .BindFlags = kTextureBindings[viewType].flag},
                      nullptr);
  if (!texture) return nullptr;
  // The texture was created without initial data, so its contents are undefined until this.
  texture->FillWithZeros();
  return texture->GetDefaultView(viewType);
}

}  // namespace Diligent::vulkan
