/*
 * Turns the resources set on a binding's variables into a descriptor set laid out by its
 * signature. One slot index runs through everything: the signature's slots, the variables and the
 * scratch array. Lookups hand out variables to fill, RequireStates asks the barriers for the
 * states those resources need, and WriteSet describes each resource and lets the signature
 * exchange the old set for a new one.
 */
#include "standin/engine/pipelines/binding.h"

#include "standin/engine/core/messages.h"
#include "standin/engine/resources/texture.h"

namespace Diligent::vulkan {
namespace {

DescriptorData Describe(SHADER_RESOURCE_TYPE type, const IDeviceObject* object) {
  switch (type) {
    case SHADER_RESOURCE_TYPE_CONSTANT_BUFFER: {
      const auto* buffer = static_cast<const Buffer*>(object);
      // A descriptor may not exceed the device's limit, so a buffer of 100000 bytes under a limit
      // of 65536 is bound with a range of 65536.
      const uint64_t range = std::min<uint64_t>(buffer->GetDesc().Size, buffer->Limits().maxUniformBufferRange);
      return {.buffer = {buffer->Handle(), 0, range}};
    }
    case SHADER_RESOURCE_TYPE_TEXTURE_SRV:
    case SHADER_RESOURCE_TYPE_TEXTURE_UAV: {
      const auto* view = static_cast<const TextureView*>(object);
      // The layout must be the one the image has when the set is used; RequireStates asks for the
      // same view's StateInUse.
      return {.image = {VK_NULL_HANDLE, view->Handle(), view->LayoutInUse()}};
    }
    case SHADER_RESOURCE_TYPE_SAMPLER: return {.image = {static_cast<const Sampler*>(object)->Handle()}};
    default: return {.buffer = static_cast<const BufferView*>(object)->Descriptor()};
  }
}

}  // namespace

Binding::Binding(Signature& signature, const Variables* statics)
    : signature_(&signature), variables_(signature.Slots()), constantBuffers_(signature.ConstantBufferSlots().size()) {
  if (statics) variables_.CopyStatics(*statics);
}

IShaderResourceVariable* Binding::GetVariableByName(SHADER_TYPE stage, const char* name) {
  const std::optional<uint32_t> index = FindSlot(signature_->Slots(), stage, NameOrEmpty(name));
  return index ? GetVariableByIndex(stage, *index) : nullptr;
}

IShaderResourceVariable* Binding::GetVariableByIndex(SHADER_TYPE stage, uint32_t index) {
  const std::span<const Slot> slots = signature_->Slots();
  if (index >= slots.size()) return nullptr;
  const Slot& slot = slots[index];
  // Indices count every slot, so a caller walking them meets null for static slots, immutable
  // samplers and slots of other stages.
  return (slot.stages & stage) && !slot.IsStatic() && !slot.IsImmutableSampler() ? &variables_[index] : nullptr;
}

void Binding::RequireStates(Barriers& barriers) const {
  const std::span<const Slot> slots = signature_->Slots();
  for (uint32_t index = 0; index < slots.size(); ++index) {
    IDeviceObject* object = variables_.InEffect(index);
    if (!object) continue;
    switch (slots[index].resource.type) {
      case SHADER_RESOURCE_TYPE_CONSTANT_BUFFER:
        barriers.Require(*static_cast<Buffer*>(object), RESOURCE_STATE_CONSTANT_BUFFER);
        break;
      case SHADER_RESOURCE_TYPE_TEXTURE_SRV:
      case SHADER_RESOURCE_TYPE_TEXTURE_UAV: {
        const auto* view = static_cast<TextureView*>(object);
        barriers.Require(view->Viewed(), view->StateInUse());
        break;
      }
      case SHADER_RESOURCE_TYPE_BUFFER_SRV:
      case SHADER_RESOURCE_TYPE_BUFFER_UAV: {
        const auto* view = static_cast<BufferView*>(object);
        // The view's own type decides between reading and writing, not the slot's.
        const bool writes = view->GetDesc().ViewType == BUFFER_VIEW_UNORDERED_ACCESS;
        barriers.Require(view->Viewed(), writes ? RESOURCE_STATE_UNORDERED_ACCESS : RESOURCE_STATE_SHADER_RESOURCE);
        break;
      }
      case SHADER_RESOURCE_TYPE_SAMPLER: break;
    }
  }
}

void Binding::WriteSet(std::vector<DescriptorData>& scratch) {
  const std::span<const Slot> slots = signature_->Slots();
  if (scratch.size() < slots.size()) scratch.resize(slots.size());
  for (uint32_t index = 0; index < slots.size(); ++index) {
    // Inline slots take no descriptor, so their scratch entries may hold leftovers from an earlier
    // call.
    if (!slots[index].IsInline()) scratch[index] = Describe(slots[index].resource.type, variables_.InEffect(index));
  }
  auto buffer = constantBuffers_.begin();
  // The constructor sized constantBuffers_ from this same list, so the iterator cannot run past
  // its end.
  for (const uint32_t index : signature_->ConstantBufferSlots()) {
    *buffer++ = static_cast<const Buffer*>(variables_.InEffect(index));
  }
  set_ = signature_->Rewrite(set_, scratch.data());
}

}  // namespace Diligent::vulkan
