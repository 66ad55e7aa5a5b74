/*
 * Holds the objects and inline constants given to the slots of one layout, where a slot, its
 * binding number and its variable share one index. Setting an object checks its class and usage
 * against the slot, stores it and raises a flag that TakeChange reads and clears. Inline constants
 * take another path: they are copied as words into one array and leave that flag alone.
 */
#include "standin/engine/pipelines/variables.h"

#include <fmt/format.h>

#include <cstring>
#include <typeinfo>

#include "standin/engine/core/messages.h"
#include "standin/engine/resources/buffer.h"
#include "standin/engine/resources/texture.h"

namespace Diligent::vulkan {
namespace {

// The classes are final, which makes this much cheaper than a dynamic cast.
template <class Class>
Class* As(IDeviceObject* object) {
  // The object must not be null, as typeid throws for a dereferenced null pointer.
  return typeid(*object) == typeid(Class) ? static_cast<Class*>(object) : nullptr;
}

IDeviceObject* IfViewedAs(IDeviceObject* object, TEXTURE_VIEW_TYPE type) {
  TextureView* view = As<TextureView>(object);
  return view && view->GetDesc().ViewType == type ? view : nullptr;
}

// A buffer itself stands for its default view.
IDeviceObject* ToBufferView(IDeviceObject* object, BUFFER_VIEW_TYPE type) {
  // Gives null when the buffer was made without the bind flag of that view, so the slot refuses
  // it.
  if (Buffer* buffer = As<Buffer>(object)) return buffer->GetDefaultView(type);
  return As<BufferView>(object);
}

// Null when the object does not suit the slot.
IDeviceObject* Suit(const Slot& slot, IDeviceObject* object) {
  if (slot.IsInline()) return nullptr;
  switch (slot.resource.type) {
    case SHADER_RESOURCE_TYPE_CONSTANT_BUFFER: {
      Buffer* buffer = As<Buffer>(object);
      return buffer && (buffer->GetDesc().BindFlags & BIND_UNIFORM_BUFFER) ? buffer : nullptr;
    }
    case SHADER_RESOURCE_TYPE_TEXTURE_SRV: return IfViewedAs(object, TEXTURE_VIEW_SHADER_RESOURCE);
    case SHADER_RESOURCE_TYPE_TEXTURE_UAV: return IfViewedAs(object, TEXTURE_VIEW_UNORDERED_ACCESS);
    case SHADER_RESOURCE_TYPE_BUFFER_SRV: return ToBufferView(object, BUFFER_VIEW_SHADER_RESOURCE);
    case SHADER_RESOURCE_TYPE_BUFFER_UAV: return ToBufferView(object, BUFFER_VIEW_UNORDERED_ACCESS);
    case SHADER_RESOURCE_TYPE_SAMPLER: return As<Sampler>(object);
  }
  return nullptr;
}

}  // namespace

std::optional<uint32_t> FindSlot(std::span<const Slot> slots, SHADER_TYPE stage, std::string_view name) {
  for (uint32_t index = 0; index < slots.size(); ++index) {
    if ((slots[index].stages & stage) && slots[index].resource.name == name) return index;
  }
  return std::nullopt;
}

// GetIndex works from a variable's address within the vector, so the vector must keep its size.
// The slots are only viewed and must outlive this object.
Variables::Variables(std::span<const Slot> slots) : slots_(slots), variables_(slots.size(), Variable(this)) {}

void Variables::CopyStatics(const Variables& from) {
  for (size_t index = 0; index < slots_.size(); ++index) {
    if (slots_[index].IsStatic()) variables_[index].object = from.variables_[index].object;
  }
}

void Variables::Variable::Set(IDeviceObject* newObject) {
  if (newObject == object) return;
  const Slot& slot = owner->slots_[GetIndex()];
  // An unsuitable object also clears the old one, so the slot falls back to its placeholder.
  object = newObject ? Suit(slot, newObject) : nullptr;
  owner->changed_ = true;
  if (newObject && !object) ReportError(fmt::format("'{}' cannot hold such an object", slot.resource.name));
}

void Variables::Variable::SetInlineConstants(const void* constants, uint32_t first, uint32_t count) {
  const ShaderResource& resource = owner->slots_[GetIndex()].resource;
  // Subtracting avoids an overflow: with 16 words, first 8 and count 4294967295 would add up to 7
  // and pass, but here the count exceeds 16 - 8 and is refused.
  if (first > resource.inlineWords || count > resource.inlineWords - first) {
    ReportError(fmt::format("'{}' has only {} inline constants", resource.name, resource.inlineWords));
    return;
  }
  std::memcpy(owner->inlineWords_.data() + first, constants, count * sizeof(uint32_t));
}

}  // namespace Diligent::vulkan
