#pragma once

#include <Diligent/device_context.h>

#include <cstring>
#include <type_traits>

namespace Diligent {

// Replaces the contents of a dynamic buffer: map with discard, copy, unmap.
inline void WriteDynamicBuffer(IDeviceContext* context, IBuffer* buffer, const void* bytes, size_t size) {
  void* mapped = nullptr;
  context->MapBuffer(buffer, MAP_WRITE, MAP_FLAG_DISCARD, mapped);
  if (!mapped) return;
  std::memcpy(mapped, bytes, size);
  context->UnmapBuffer(buffer, MAP_WRITE);
}

template <class T>
requires std::is_trivially_copyable_v<T>
void WriteDynamicBuffer(IDeviceContext* context, IBuffer* buffer, const T& contents) {
  WriteDynamicBuffer(context, buffer, &contents, sizeof(contents));
}

}  // namespace Diligent
