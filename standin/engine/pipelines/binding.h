#pragma once

#include "standin/engine/pipelines/signature.h"
#include "standin/engine/resources/barriers.h"
#include "standin/engine/resources/buffer.h"

namespace Diligent::vulkan {

// Its descriptor set is written when first used after a change, and is never written again while in use: a change
// takes another set. So mutable and dynamic variables work alike.
class Binding final : public IShaderResourceBinding {
 public:
  Binding(Signature& signature, const Variables* statics);
  ~Binding() override { signature_->Recycle(set_); }

  IShaderResourceVariable* GetVariableByName(SHADER_TYPE stage, const char* name) override;
  IShaderResourceVariable* GetVariableByIndex(SHADER_TYPE stage, uint32_t index) override;

  Signature* GetSignature() const { return signature_; }
  void RequireStates(Barriers& barriers) const;
  const uint32_t* InlineWords() const { return variables_.InlineWords(); }

  // Null when the set could not be made. `scratch` keeps its storage for the next call.
  VkDescriptorSet CurrentSet(std::vector<DescriptorData>& scratch) {
    if (variables_.TakeChange() || !set_) WriteSet(scratch);
    return set_;
  }
  // Those of the current set, in the order of their dynamic offsets.
  std::span<const Buffer* const> ConstantBuffers() const { return constantBuffers_; }

 private:
  void WriteSet(std::vector<DescriptorData>& scratch);

  RefCntAutoPtr<Signature> signature_;
  Variables variables_;
  VkDescriptorSet set_ = VK_NULL_HANDLE;
  std::vector<const Buffer*> constantBuffers_;
};

}  // namespace Diligent::vulkan
