/*
 * Builds the Vulkan layouts that pipelines and their bindings share, and hands out descriptor sets
 * for them. Slots come from an explicit description or from the resources of the shaders;
 * FromSlots adds placeholders, checks the limits and makes the set layout, the pipeline layout and
 * the update template, in that order. The index of a slot is its binding number, its place in the
 * data for Rewrite and the number patched into shaders, so slots must keep their order. Rewrite
 * takes sets from those the GPU has finished with, or from pools that grow as needed.
 */
#include "standin/engine/pipelines/signature.h"

#include <fmt/format.h>

#include <algorithm>

#include "standin/engine/core/messages.h"
#include "standin/engine/pipelines/binding.h"

namespace Diligent::vulkan {
namespace {

// Each pool has twice the sets of the one before: most layouts need a few, and the game's shared one thousands.
constexpr uint32_t kFirstPoolSets = 4;
// Pools hold 4, 8, 16 and so on up to 4 << 7 = 512 sets, and 512 each from then on.
constexpr size_t kMostPoolDoublings = 7;

// The first entry that shares a stage and the name decides, so of two that fit, the later one has
// no effect.
SHADER_RESOURCE_VARIABLE_TYPE VariableTypeOf(const PipelineResourceLayoutDesc& layout, const Slot& slot) {
  for (const ShaderResourceVariableDesc& variable : std::span(layout.Variables, layout.NumVariables)) {
    if ((variable.ShaderStages & slot.stages) && slot.resource.name == NameOrEmpty(variable.Name)) return variable.Type;
  }
  return layout.DefaultVariableType;
}

// A combined sampler always has one, as there is no variable for it.
const SamplerDesc* ImmutableSamplerOf(const PipelineResourceLayoutDesc& layout, const ShaderDesc& shader,
                                      const ShaderResource& resource) {
  const bool combined = resource.descriptor == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  if (!combined && resource.descriptor != VK_DESCRIPTOR_TYPE_SAMPLER) return nullptr;
  for (const ImmutableSamplerDesc& sampler : std::span(layout.ImmutableSamplers, layout.NumImmutableSamplers)) {
    const std::string name = NameOrEmpty(sampler.SamplerOrTextureName);
    // The entry may name the sampler itself or, with combined samplers, its texture: with the
    // suffix "_sampler", an entry "albedo" also fits the sampler "albedo_sampler".
    const bool named = resource.name == name ||
                       (shader.UseCombinedTextureSamplers && resource.name == name + shader.CombinedSamplerSuffix);
    if (named && (sampler.ShaderStages & shader.ShaderType)) return &sampler.Desc;
  }
  return combined ? &kPointClampSampler : nullptr;
}

void WarnOfMissingVariables(const PipelineStateDesc& desc, std::span<const Slot> slots) {
  for (const auto& variable : std::span(desc.ResourceLayout.Variables, desc.ResourceLayout.NumVariables)) {
    if (FindSlot(slots, variable.ShaderStages, NameOrEmpty(variable.Name))) continue;
    ReportWarning(fmt::format("no shader of '{}' has '{}'", NameOrEmpty(desc.Name), NameOrEmpty(variable.Name)));
  }
}

}  // namespace

// These slots have no shader to tell their shape, so textures get placeholders of the default
// ImageShape.
RefCntAutoPtr<Signature> Signature::Create(std::shared_ptr<Gpu> gpu, Placeholders& placeholders,
                                           const PipelineResourceSignatureDesc& desc) {
  std::vector<Slot> slots;
  for (const PipelineResourceDesc& each : std::span(desc.Resources, desc.NumResources)) {
    slots.push_back({.resource = {.name = NameOrEmpty(each.Name),
                                  .type = each.ResourceType,
                                  .descriptor = DescriptorTypeOf(each.ResourceType)},
                     .stages = each.ShaderStages,
                     .variableType = each.VarType});
  }
  return FromSlots(std::move(gpu), placeholders, desc.Name, std::move(slots));
}

// Makes one slot for each resource of each shader and merges none: a buffer used by both the
// vertex and the pixel shader takes two slots, each with its own stage.
RefCntAutoPtr<Signature> Signature::FromShaders(std::shared_ptr<Gpu> gpu, Placeholders& placeholders,
                                                const PipelineStateCreateInfo& info,
                                                std::span<const RefCntAutoPtr<Shader>> shaders) {
  const PipelineResourceLayoutDesc& layout = info.PSODesc.ResourceLayout;
  std::vector<Slot> slots;
  for (const Shader* shader : shaders) {
    for (const ShaderResource& resource : shader->Resources()) {
      Slot& slot = slots.emplace_back(resource, shader->GetDesc().ShaderType);
      // Needs the name and stage that the slot was just given.
      slot.variableType = VariableTypeOf(layout, slot);
      if (const SamplerDesc* sampler = ImmutableSamplerOf(layout, shader->GetDesc(), resource)) {
        slot.immutableSampler = Sampler::Create(gpu, *sampler);
        if (!slot.immutableSampler) return nullptr;
      }
    }
  }
  // The flag only silences the warning; a missing variable does not stop the creation.
  if (!(info.Flags & PSO_CREATE_FLAG_IGNORE_MISSING_VARIABLES)) WarnOfMissingVariables(info.PSODesc, slots);
  return FromSlots(std::move(gpu), placeholders, info.PSODesc.Name, std::move(slots));
}

RefCntAutoPtr<Signature> Signature::FromSlots(std::shared_ptr<Gpu> gpu, Placeholders& placeholders, const char* name,
                                              std::vector<Slot> slots) {
  for (Slot& slot : slots) {
    // A failure here is not tested at once: it leaves a null placeholder, which FindFault reports.
    if (!slot.IsInline()) slot.placeholder = placeholders.For(slot.resource.type, slot.resource.shape);
  }
  RefCntAutoPtr<Signature> signature = new Signature(std::move(gpu), std::move(slots));
  // Must come before the layouts are made, since Vulkan does not allow creating them beyond the
  // device's limits.
  if (const char* fault = signature->FindFault()) {
    ReportError(fmt::format("the layout of '{}' is refused: {}", NameOrEmpty(name), fault));
    return nullptr;
  }
  return signature->MakeLayouts() && signature->MakeUpdateTemplate() ? signature : nullptr;
}

// The parameters are empty once moved, so the later initializers and the body read the members.
// This relies on gpu_ and slots_ being declared before statics_ and parts_.
Signature::Signature(std::shared_ptr<Gpu> gpu, std::vector<Slot> slots)
    : gpu_(std::move(gpu)), slots_(std::move(slots)), statics_(slots_), parts_(*gpu_) {
  for (uint32_t index = 0; index < slots_.size(); ++index) {
    const Slot& slot = slots_[index];
    stages_ |= slot.stages;
    if (slot.IsInline()) {
      inlineRange_.stageFlags |= ToVkStages(slot.stages);
      // The stages share a single push constant range that starts at 0. With 4 words in the vertex
      // shader and 6 in the pixel shader, it is 24 bytes long and visible to both.
      inlineRange_.size = std::max<uint32_t>(inlineRange_.size, slot.resource.inlineWords * sizeof(uint32_t));
    } else if (slot.resource.type == SHADER_RESOURCE_TYPE_CONSTANT_BUFFER) {
      // Rising slot order is also binding order, in which Vulkan reads dynamic offsets.
      constantBufferSlots_.push_back(index);
    }
  }
}

// Returns the reason for a refusal, or null if the layout can be made. It reads what the
// constructor summed up.
const char* Signature::FindFault() const {
  const VkPhysicalDeviceLimits& limits = gpu_->vk.Limits();
  if (IsForCompute() && stages_ != SHADER_TYPE_COMPUTE) return "it mixes graphics and compute";
  if (inlineRange_.size > Variables::kMaxInlineWords * sizeof(uint32_t)) return "it has too many inline constants";
  if (constantBufferSlots_.size() > std::min(kMaxConstantBuffers, limits.maxDescriptorSetUniformBuffersDynamic)) {
    return "it has more constant buffers than the GPU takes";
  }
  for (const Slot& slot : slots_) {
    // Inline slots are left out, as FromSlots gives them no placeholder.
    if (!slot.IsInline() && !slot.placeholder) return "a resource is of no type that the GPU has";
  }
  for (const SHADER_TYPE stage : {SHADER_TYPE_VERTEX, SHADER_TYPE_PIXEL, SHADER_TYPE_COMPUTE}) {
    const auto count = [&](VkDescriptorType type) -> size_t {
      return std::ranges::count_if(
          slots_, [&](const Slot& slot) { return (slot.stages & stage) && slot.resource.descriptor == type; });
    };
    // A combined sampler counts against both limits: 10 of them and 7 separate samplers need 17
    // samplers, too many where a stage may have 16.
    const size_t combined = count(VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    if (combined + count(VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE) > limits.maxPerStageDescriptorSampledImages ||
        combined + count(VK_DESCRIPTOR_TYPE_SAMPLER) > limits.maxPerStageDescriptorSamplers ||
        count(VK_DESCRIPTOR_TYPE_STORAGE_IMAGE) > limits.maxPerStageDescriptorStorageImages) {
      return "a stage has more textures or samplers than the GPU takes";
    }
  }
  return nullptr;
}

bool Signature::MakeLayouts() {
  const LogicalDevice& vk = gpu_->vk;
  // Sized in full beforehand, because the bindings point into it until the set layout is created;
  // growing it in the loop could move the handles.
  std::vector<VkSampler> samplers(slots_.size());
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (uint32_t index = 0; index < slots_.size(); ++index) {
    const Slot& slot = slots_[index];
    if (slot.IsInline()) continue;
    if (slot.immutableSampler) samplers[index] = slot.immutableSampler->Handle();
    // Inline slots leave gaps in the numbers, which Vulkan allows: with slot 1 inline, slots 0 and
    // 2 keep bindings 0 and 2.
    bindings.push_back(
        {index, slot.resource.descriptor, 1, ToVkStages(slot.stages), samplers[index] ? &samplers[index] : nullptr});
  }
  const VkDescriptorSetLayoutCreateInfo setInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                                .bindingCount = static_cast<uint32_t>(bindings.size()),
                                                .pBindings = bindings.data()};
  setLayout_ = {*gpu_, vk.Make(vk.vkCreateDescriptorSetLayout, setInfo, "creating a descriptor set layout")};
  if (!setLayout_) return false;

  const VkPipelineLayoutCreateInfo info{.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                        .setLayoutCount = 1,
                                        .pSetLayouts = &*setLayout_,
                                        .pushConstantRangeCount = inlineRange_.size != 0 ? 1u : 0u,
                                        .pPushConstantRanges = &inlineRange_};
  layout_ = {*gpu_, vk.Make(vk.vkCreatePipelineLayout, info, "creating a pipeline layout")};
  return static_cast<bool>(layout_);
}

bool Signature::MakeUpdateTemplate() {
  std::vector<VkDescriptorUpdateTemplateEntry> entries;
  for (uint32_t index = 0; index < slots_.size(); ++index) {
    const Slot& slot = slots_[index];
    // Vulkan takes the sampler of such a slot from the set layout, so there is nothing to write.
    if (slot.IsInline() || slot.IsImmutableSampler()) continue;
    // The offset counts all slots, skipped ones included, so the data for Rewrite needs one
    // DescriptorData per slot. The entry for slot 2 reads at 2 * sizeof(DescriptorData), even if
    // slot 1 is inline.
    entries.push_back({index, 0, 1, slot.resource.descriptor, index * sizeof(DescriptorData), sizeof(DescriptorData)});
  }
  // Vulkan requires at least one entry in a template, so none is made here, and that counts as
  // success.
  if (entries.empty()) return true;
  const VkDescriptorUpdateTemplateCreateInfo info{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_UPDATE_TEMPLATE_CREATE_INFO,
                                                  .descriptorUpdateEntryCount = static_cast<uint32_t>(entries.size()),
                                                  .pDescriptorUpdateEntries = entries.data(),
                                                  .templateType = VK_DESCRIPTOR_UPDATE_TEMPLATE_TYPE_DESCRIPTOR_SET,
                                                  .descriptorSetLayout = *setLayout_};
  updateTemplate_ = {*gpu_,
                     gpu_->vk.Make(gpu_->vk.vkCreateDescriptorUpdateTemplate, info, "creating an update template")};
  return HasDescriptors();
}

// Null if the stage has no such name, if the variable is not static, or if its sampler is
// immutable and so cannot be set. The pointer leads into statics_ and is valid no longer than this
// signature.
IShaderResourceVariable* Signature::GetStaticVariableByName(SHADER_TYPE stage, const char* name) {
  const std::optional<uint32_t> index = FindSlot(slots_, stage, NameOrEmpty(name));
  return index && slots_[*index].IsStatic() && !slots_[*index].IsImmutableSampler() ? &statics_[*index] : nullptr;
}

// Without `initStaticResources` the binding is given no static values to start from. The reference
// passes to the caller.
void Signature::CreateShaderResourceBinding(IShaderResourceBinding** binding, bool initStaticResources) {
  *binding = RefCntAutoPtr<Binding>(new Binding(*this, initStaticResources ? &statics_ : nullptr)).Detach();
}

// Gives the slot of each resource in the order of shader.Resources(), as Shader::Rebound expects.
// If its two resources are in slots 3 and 0, the result is {3, 0}. A single misfit refuses the
// whole shader.
std::optional<std::vector<uint32_t>> Signature::BindingsFor(const Shader& shader) const {
  std::vector<uint32_t> bindings;
  for (const ShaderResource& resource : shader.Resources()) {
    const std::optional<uint32_t> index = FindSlot(slots_, shader.GetDesc().ShaderType, resource.name);
    // The word count is compared too, because push constants carry the same default descriptor
    // type as constant buffers and would otherwise pass for one.
    if (!index || slots_[*index].resource.descriptor != resource.descriptor ||
        slots_[*index].resource.inlineWords != resource.inlineWords) {
      ReportError(fmt::format("the layout has no place for '{}' of '{}'", resource.name, shader.GetDesc().Name));
      return std::nullopt;
    }
    bindings.push_back(*index);
  }
  return bindings;
}

// Writes into a fresh set, since the GPU may still be reading the previous one. The caller gives
// up `previous` even if no new set can be had. Null means either that there is nothing to write or
// that no set was available.
VkDescriptorSet Signature::Rewrite(VkDescriptorSet previous, const DescriptorData* data) {
  if (!HasDescriptors()) return VK_NULL_HANDLE;
  Recycle(previous);
  VkDescriptorSet set = TakeSet();
  if (set) gpu_->vk.vkUpdateDescriptorSetWithTemplate(gpu_->vk.Handle(), set, *updateTemplate_, data);
  return set;
}

void Signature::Recycle(VkDescriptorSet set) {
  if (!set) return;
  const std::scoped_lock lock(setMutex_);
  // Commands not yet submitted may use the set, so it is filed under the next fence value, and
  // TakeSet asks only for sets up to the completed one.
  usedSets_.Push(gpu_->queue.GetNextFenceValue(), set);
}

VkDescriptorSet Signature::TakeSet() {
  const std::scoped_lock lock(setMutex_);
  if (const auto recycled = usedSets_.Pop(gpu_->queue.KnownCompleted())) return *recycled;
  // Runs under the lock taken above. On failure the list stays empty, which the next line tests.
  if (unusedSets_.empty()) AllocateSets();
  if (unusedSets_.empty()) return VK_NULL_HANDLE;
  VkDescriptorSet set = unusedSets_.back();
  unusedSets_.pop_back();
  return set;
}

void Signature::AllocateSets() {
  const LogicalDevice& vk = gpu_->vk;
  // Only pools that were kept count, so a failed attempt is repeated at the same size.
  const uint32_t count = kFirstPoolSets << std::min(pools_.size(), kMostPoolDoublings);
  std::vector<VkDescriptorPoolSize> sizes;
  for (const Slot& slot : slots_) {
    if (slot.IsInline()) continue;
    auto size = std::ranges::find(sizes, slot.resource.descriptor, &VkDescriptorPoolSize::type);
    if (size == sizes.end()) size = sizes.insert(size, {slot.resource.descriptor, 0});
    // The pool needs enough for all its sets: with two textures and one constant buffer, the first
    // pool of 4 sets holds 8 and 4 descriptors.
    size->descriptorCount += count;
  }
  const VkDescriptorPoolCreateInfo poolInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                            .maxSets = count,
                                            .poolSizeCount = static_cast<uint32_t>(sizes.size()),
                                            .pPoolSizes = sizes.data()};
  Owned pool(*gpu_, vk.Make(vk.vkCreateDescriptorPool, poolInfo, "creating a descriptor pool"));
  if (!pool) return;

  const std::vector<VkDescriptorSetLayout> layouts(count, *setLayout_);
  const VkDescriptorSetAllocateInfo info{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
                                         .descriptorPool = *pool,
                                         .descriptorSetCount = count,
                                         .pSetLayouts = layouts.data()};
  std::vector<VkDescriptorSet> sets(count);
  // Returning here destroys the pool through its owner, and with it any sets; neither list has
  // been touched yet.
  if (!Succeeded(vk.vkAllocateDescriptorSets(vk.Handle(), &info, sets.data()), "allocating descriptor sets")) return;
  // Replaces the list, which loses nothing because TakeSet calls this only when it is empty. The
  // pool is kept because its sets live only as long as it does.
  unusedSets_ = std::move(sets);
  pools_.push_back(std::move(pool));
}

}  // namespace Diligent::vulkan
