/*
 * Reads a SPIR-V module with SPIRV-Cross and lists the resources that it declares, with the places
 * in the module where their set and binding numbers are stored. Shader::Create copies the words
 * and has Reflect fill the list through Describe. Signature then makes its slots from that list,
 * and Rebound writes the slot numbers into a copy of the module. The order of the list links these
 * steps, so it must not change after Reflect.
 */
#include "standin/engine/pipelines/shader.h"

#include <fmt/format.h>

#include <cstring>
#include <spirv_cross/spirv_cross.hpp>
#include <stdexcept>

#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

// Takes exactly one stage. A mask of several throws, which Shader::Create turns into a refusal.
spv::ExecutionModel ToExecutionModel(SHADER_TYPE stage) {
  switch (stage) {
    case SHADER_TYPE_VERTEX: return spv::ExecutionModelVertex;
    case SHADER_TYPE_PIXEL: return spv::ExecutionModelFragment;
    case SHADER_TYPE_COMPUTE: return spv::ExecutionModelGLCompute;
    default: throw std::invalid_argument("it names no single stage");
  }
}

ImageShape ShapeOf(const spirv_cross::Compiler& module, const spirv_cross::SPIRType::ImageType& image) {
  ImageShape shape{.multisampled = image.ms};
  switch (image.dim) {
    case spv::Dim2D: shape.dimension = image.arrayed ? RESOURCE_DIM_TEX_2D_ARRAY : RESOURCE_DIM_TEX_2D; break;
    case spv::Dim3D: shape.dimension = RESOURCE_DIM_TEX_3D; break;
    case spv::DimCube: shape.dimension = RESOURCE_DIM_TEX_CUBE; break;
    default: throw std::invalid_argument("a texture is not 2D, 3D or a cube");
  }
  // The later tests win: an explicit image format overrides the one chosen by component type. A
  // uint texture without a format gets R32_UINT, and a float one keeps the default of ImageShape.
  if (module.get_type(image.type).basetype == spirv_cross::SPIRType::UInt) shape.format = TEX_FORMAT_R32_UINT;
  if (image.format == spv::ImageFormatR32f) shape.format = TEX_FORMAT_R32_FLOAT;
  if (image.format == spv::ImageFormatRgba16f) shape.format = TEX_FORMAT_RGBA16_FLOAT;
  return shape;
}

// A block goes by the name of its type, and by that of its variable only if the type has none:
// `uniform Camera {...} cam` is found as "Camera". Other resources go by their variable.
const std::string& NameOf(const spirv_cross::Compiler& module, const spirv_cross::Resource& declared) {
  const bool isBlock = module.get_type(declared.base_type_id).basetype == spirv_cross::SPIRType::Struct;
  const std::string& blockName = module.get_name(declared.base_type_id);
  return isBlock && !blockName.empty() ? blockName : module.get_name(declared.id);
}

ShaderResource Describe(const spirv_cross::Compiler& module, const spirv_cross::Resource& declared,
                        SHADER_RESOURCE_TYPE type) {
  ShaderResource resource{.name = NameOf(module, declared), .type = type, .descriptor = DescriptorTypeOf(type)};
  const spirv_cross::SPIRType& declaredType = module.get_type(declared.type_id);
  // Signature::MakeLayouts gives each slot one descriptor, so an array would not fit.
  if (!declaredType.array.empty()) throw std::invalid_argument(fmt::format("'{}' is an array", resource.name));
  // Keeps the word positions of the two numbers, not their values, so that Rebound can replace
  // them without parsing the module again.
  if (!module.get_binary_offset_for_decoration(declared.id, spv::DecorationDescriptorSet, resource.setWord) ||
      !module.get_binary_offset_for_decoration(declared.id, spv::DecorationBinding, resource.bindingWord)) {
    throw std::invalid_argument(fmt::format("'{}' has no set or no binding", resource.name));
  }
  if (type == SHADER_RESOURCE_TYPE_TEXTURE_SRV || type == SHADER_RESOURCE_TYPE_TEXTURE_UAV) {
    resource.shape = ShapeOf(module, declaredType.image);
  }
  // These are listed as TEXTURE_SRV, for which DescriptorTypeOf gives an image without a sampler,
  // so the descriptor is corrected here.
  if (declaredType.basetype == spirv_cross::SPIRType::SampledImage) {
    resource.descriptor = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  }
  return resource;
}

}  // namespace

VkDescriptorType DescriptorTypeOf(SHADER_RESOURCE_TYPE type) {
  switch (type) {
    case SHADER_RESOURCE_TYPE_CONSTANT_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    case SHADER_RESOURCE_TYPE_TEXTURE_SRV: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case SHADER_RESOURCE_TYPE_TEXTURE_UAV: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case SHADER_RESOURCE_TYPE_SAMPLER: return VK_DESCRIPTOR_TYPE_SAMPLER;
    // Read-only and writable buffers alike; Vulkan has one descriptor type for both.
    default: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  }
}

VkShaderStageFlags ToVkStages(SHADER_TYPE stages) {
  VkShaderStageFlags flags = 0;
  if (stages & SHADER_TYPE_VERTEX) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (stages & SHADER_TYPE_PIXEL) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (stages & SHADER_TYPE_COMPUTE) flags |= VK_SHADER_STAGE_COMPUTE_BIT;
  return flags;
}

RefCntAutoPtr<Shader> Shader::Create(Gpu& gpu, const ShaderCreateInfo& info) {
  // SPIRV-Cross throws on a module or entry point that it cannot handle, as the helpers above do
  // on unsupported declarations. All of it ends in one message and a null result.
  try {
    if (!info.ByteCode || info.ByteCodeSize == 0 || info.ByteCodeSize % sizeof(uint32_t) != 0) {
      throw std::invalid_argument("it is not made of SPIR-V words");
    }
    RefCntAutoPtr<Shader> shader = new Shader(info, gpu.NewObjectId());
    shader->Reflect();
    return shader;
  } catch (const std::exception& fault) {
    ReportError(fmt::format("shader '{}' is refused: {}", NameOrEmpty(info.Desc.Name), fault.what()));
    return nullptr;
  }
}

Shader::Shader(const ShaderCreateInfo& info, uint64_t id)
    : name_(NameOrEmpty(info.Desc.Name)),
      samplerSuffix_(NameOrEmpty(info.Desc.CombinedSamplerSuffix)),
      entryPoint_(NameOrEmpty(info.EntryPoint)),
      desc_(info.Desc),
      id_(id),
      words_(info.ByteCodeSize / sizeof(uint32_t)) {
  // The copied description still points to the caller's strings, so it is turned to the copies
  // held here.
  desc_.Name = name_.c_str();
  desc_.CombinedSamplerSuffix = samplerSuffix_.c_str();
  std::memcpy(words_.data(), info.ByteCode, info.ByteCodeSize);
}

void Shader::Reflect() {
  spirv_cross::Compiler module(words_.data(), words_.size());
  module.set_entry_point(entryPoint_, ToExecutionModel(desc_.ShaderType));
  const spirv_cross::ShaderResources declared = module.get_shader_resources();

  const auto add = [&](const auto& list, SHADER_RESOURCE_TYPE type) {
    for (const spirv_cross::Resource& each : list) resources_.push_back(Describe(module, each, type));
  };
  add(declared.uniform_buffers, SHADER_RESOURCE_TYPE_CONSTANT_BUFFER);
  add(declared.sampled_images, SHADER_RESOURCE_TYPE_TEXTURE_SRV);
  add(declared.separate_images, SHADER_RESOURCE_TYPE_TEXTURE_SRV);
  add(declared.storage_images, SHADER_RESOURCE_TYPE_TEXTURE_UAV);
  add(declared.separate_samplers, SHADER_RESOURCE_TYPE_SAMPLER);
  for (const spirv_cross::Resource& buffer : declared.storage_buffers) {
    // The mark may stand on the members of the block instead of the variable; this call considers
    // both.
    const bool readOnly = module.get_buffer_block_flags(buffer.id).get(spv::DecorationNonWritable);
    resources_.push_back(
        Describe(module, buffer, readOnly ? SHADER_RESOURCE_TYPE_BUFFER_SRV : SHADER_RESOURCE_TYPE_BUFFER_UAV));
  }
  for (const spirv_cross::Resource& block : declared.push_constant_buffers) {
    const size_t size = module.get_declared_struct_size(module.get_type(block.base_type_id));
    // Rounds up to whole words: 13 bytes become 4. The nonzero count is what marks the entry as
    // having no descriptor, since its `descriptor` keeps the default value.
    resources_.push_back({.name = NameOf(module, block), .inlineWords = static_cast<uint32_t>((size + 3) / 4)});
  }
}

// An index past the end gives an empty name instead of a failure.
void Shader::GetResourceDesc(uint32_t index, ShaderResourceDesc& desc) const {
  desc = index < resources_.size() ? ShaderResourceDesc{resources_[index].name.c_str(), resources_[index].type}
                                   : ShaderResourceDesc{""};
}

// `bindings` needs an entry for each resource, in list order, as Signature::BindingsFor returns
// it. Entries of push constants are skipped but still hold their place. The stored words stay as
// they were, so one shader can serve several layouts.
std::vector<uint32_t> Shader::Rebound(std::span<const uint32_t> bindings) const {
  std::vector<uint32_t> words = words_;
  for (size_t i = 0; i < resources_.size(); ++i) {
    if (resources_[i].inlineWords != 0) continue;
    words[resources_[i].setWord] = 0;
    words[resources_[i].bindingWord] = bindings[i];
  }
  return words;
}

}  // namespace Diligent::vulkan
