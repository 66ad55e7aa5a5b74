#pragma once

#include <array>
#include <string_view>

#include "standin/engine/pipelines/shader.h"
#include "standin/engine/resources/sampler.h"

namespace Diligent::vulkan {

// One resource of a layout. Its place in the layout is its binding number and its variable's index.
struct Slot {
  ShaderResource resource;
  SHADER_TYPE stages = SHADER_TYPE_UNKNOWN;
  SHADER_RESOURCE_VARIABLE_TYPE variableType = SHADER_RESOURCE_VARIABLE_TYPE_MUTABLE;
  RefCntAutoPtr<Sampler> immutableSampler;
  RefCntAutoPtr<IDeviceObject> placeholder;

  bool IsInline() const { return resource.inlineWords != 0; }
  bool IsStatic() const { return variableType == SHADER_RESOURCE_VARIABLE_TYPE_STATIC && !IsInline(); }
  bool IsImmutableSampler() const { return immutableSampler && resource.type == SHADER_RESOURCE_TYPE_SAMPLER; }
};

std::optional<uint32_t> FindSlot(std::span<const Slot> slots, SHADER_TYPE stage, std::string_view name);

// What the slots of a layout hold: a signature's static variables, or all those of a binding.
class Variables {
 public:
  // Every device has this much room for push constants.
  static constexpr uint32_t kMaxInlineWords = 32;

  explicit Variables(std::span<const Slot> slots);
  Variables(const Variables&) = delete;
  Variables& operator=(const Variables&) = delete;

  IShaderResourceVariable& operator[](uint32_t index) { return variables_[index]; }
  void CopyStatics(const Variables& from);

  // The object set, else the slot's placeholder; always of the class that suits the slot.
  IDeviceObject* InEffect(uint32_t index) const {
    IDeviceObject* object = variables_[index].object;
    return object ? object : slots_[index].placeholder.RawPtr();
  }
  const uint32_t* InlineWords() const { return inlineWords_.data(); }
  // Whether an object has changed since the last call; true at the first.
  bool TakeChange() { return std::exchange(changed_, false); }

 private:
  struct Variable final : IShaderResourceVariable {
    explicit Variable(Variables* variables) : owner(variables) {}

    void Set(IDeviceObject* newObject) override;
    IDeviceObject* Get() const override { return object; }
    void SetInlineConstants(const void* constants, uint32_t first, uint32_t count) override;
    uint32_t GetIndex() const override { return static_cast<uint32_t>(this - owner->variables_.data()); }

    Variables* owner;
    RefCntAutoPtr<IDeviceObject> object;
  };

  std::span<const Slot> slots_;
  std::vector<Variable> variables_;
  std::array<uint32_t, kMaxInlineWords> inlineWords_{};
  bool changed_ = true;
};

}  // namespace Diligent::vulkan
