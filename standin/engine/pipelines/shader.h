#pragma once

#include <string>

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

// What a shader declares a texture to be.
struct ImageShape {
  RESOURCE_DIMENSION dimension = RESOURCE_DIM_TEX_2D_ARRAY;
  TEXTURE_FORMAT format = TEX_FORMAT_RGBA8_UNORM;  // One that suits the declaration.
  bool multisampled = false;

  auto operator<=>(const ImageShape&) const = default;
};

struct ShaderResource {
  std::string name;
  SHADER_RESOURCE_TYPE type = SHADER_RESOURCE_TYPE_CONSTANT_BUFFER;
  VkDescriptorType descriptor = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
  uint32_t inlineWords = 0;  // Not 0 for push constants, which have no descriptor.
  ImageShape shape;
  uint32_t setWord = 0;  // Where the module holds the values of its two decorations.
  uint32_t bindingWord = 0;
};

// Every constant buffer is bound with an offset, so that mapping it with discard rewrites no descriptor.
VkDescriptorType DescriptorTypeOf(SHADER_RESOURCE_TYPE type);
VkShaderStageFlags ToVkStages(SHADER_TYPE stages);

class Shader final : public IShader {
 public:
  static RefCntAutoPtr<Shader> Create(Gpu& gpu, const ShaderCreateInfo& info);

  const ShaderDesc& GetDesc() const override { return desc_; }
  uint32_t GetResourceCount() const override { return static_cast<uint32_t>(resources_.size()); }
  void GetResourceDesc(uint32_t index, ShaderResourceDesc& desc) const override;

  uint64_t Id() const { return id_; }
  const char* EntryPoint() const { return entryPoint_.c_str(); }
  std::span<const ShaderResource> Resources() const { return resources_; }
  // The module with each of Resources() in set 0, at its entry of `bindings`.
  std::vector<uint32_t> Rebound(std::span<const uint32_t> bindings) const;

 private:
  Shader(const ShaderCreateInfo& info, uint64_t id);
  void Reflect();

  std::string name_;
  std::string samplerSuffix_;
  std::string entryPoint_;
  ShaderDesc desc_;
  uint64_t id_;
  std::vector<uint32_t> words_;
  std::vector<ShaderResource> resources_;
};

}  // namespace Diligent::vulkan
