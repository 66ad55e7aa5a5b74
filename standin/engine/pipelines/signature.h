#pragma once

#include "standin/engine/pipelines/pipeline_parts.h"
#include "standin/engine/pipelines/placeholders.h"
#include "standin/engine/pipelines/variables.h"

namespace Diligent::vulkan {

// A descriptor set is written from an array of these, one for each slot.
union DescriptorData {
  VkDescriptorImageInfo image;
  VkDescriptorBufferInfo buffer;
};

// A pipeline layout of one descriptor set, with the sets made for it.
class Signature final : public IPipelineResourceSignature {
 public:
  static constexpr uint32_t kMaxConstantBuffers = 16;

  // Both give null, with the reason reported.
  static RefCntAutoPtr<Signature> Create(std::shared_ptr<Gpu> gpu, Placeholders& placeholders,
                                         const PipelineResourceSignatureDesc& desc);
  // The layout of a pipeline that names no signature.
  static RefCntAutoPtr<Signature> FromShaders(std::shared_ptr<Gpu> gpu, Placeholders& placeholders,
                                              const PipelineStateCreateInfo& info,
                                              std::span<const RefCntAutoPtr<Shader>> shaders);

  IShaderResourceVariable* GetStaticVariableByName(SHADER_TYPE stage, const char* name) override;
  void CreateShaderResourceBinding(IShaderResourceBinding** binding, bool initStaticResources) override;

  Gpu& GetGpu() const { return *gpu_; }
  std::span<const Slot> Slots() const { return slots_; }
  // The indices of the slots that take a dynamic offset, in order.
  std::span<const uint32_t> ConstantBufferSlots() const { return constantBufferSlots_; }
  const VkPushConstantRange& InlineRange() const { return inlineRange_; }
  bool IsForCompute() const { return stages_ & SHADER_TYPE_COMPUTE; }
  VkPipelineLayout Layout() const { return *layout_; }
  PipelineParts& Parts() { return parts_; }

  // The binding number of each of the shader's resources; none, reported, when one has no slot of its kind.
  std::optional<std::vector<uint32_t>> BindingsFor(const Shader& shader) const;

  // A set holding `data`, in exchange for one (or null) that commands recorded so far may use. Null when the layout
  // has no descriptors or there is no memory. For any thread.
  VkDescriptorSet Rewrite(VkDescriptorSet previous, const DescriptorData* data);
  void Recycle(VkDescriptorSet set);
  bool HasDescriptors() const { return static_cast<bool>(updateTemplate_); }

 private:
  static RefCntAutoPtr<Signature> FromSlots(std::shared_ptr<Gpu> gpu, Placeholders& placeholders, const char* name,
                                            std::vector<Slot> slots);
  Signature(std::shared_ptr<Gpu> gpu, std::vector<Slot> slots);
  const char* FindFault() const;
  bool MakeLayouts();
  bool MakeUpdateTemplate();
  VkDescriptorSet TakeSet();
  void AllocateSets();

  std::shared_ptr<Gpu> gpu_;
  std::vector<Slot> slots_;
  Variables statics_;
  SHADER_TYPE stages_ = SHADER_TYPE_UNKNOWN;
  std::vector<uint32_t> constantBufferSlots_;
  VkPushConstantRange inlineRange_{};
  Owned<VkDescriptorSetLayout> setLayout_;
  Owned<VkPipelineLayout> layout_;
  Owned<VkDescriptorUpdateTemplate> updateTemplate_;
  PipelineParts parts_;

  std::mutex setMutex_;
  std::vector<Owned<VkDescriptorPool>> pools_;
  std::vector<VkDescriptorSet> unusedSets_;
  InFlight<VkDescriptorSet> usedSets_;
};

}  // namespace Diligent::vulkan
