#pragma once

#include <Diligent/graphics_types.h>
#include <Diligent/object.h>

namespace Diligent {

// Shaders see a raw buffer as a storage buffer; only a raw buffer has views.
enum BUFFER_MODE : uint8_t { BUFFER_MODE_UNDEFINED, BUFFER_MODE_RAW };

struct BufferDesc {
  const char* Name = nullptr;
  uint64_t Size = 0;
  BIND_FLAGS BindFlags = BIND_NONE;
  USAGE Usage = USAGE_DEFAULT;
  CPU_ACCESS_FLAGS CPUAccessFlags = CPU_ACCESS_NONE;  // Write for a dynamic buffer, read for a staging one.
  BUFFER_MODE Mode = BUFFER_MODE_UNDEFINED;
};

struct BufferData {
  const void* pData = nullptr;
  uint64_t DataSize = 0;
};

enum BUFFER_VIEW_TYPE : uint8_t { BUFFER_VIEW_SHADER_RESOURCE, BUFFER_VIEW_UNORDERED_ACCESS };

// Shaders reach no more of a view than the device's largest storage buffer range.
struct BufferViewDesc {
  BUFFER_VIEW_TYPE ViewType = BUFFER_VIEW_SHADER_RESOURCE;
  uint64_t ByteOffset = 0;  // A multiple of 256 suits every device.
  uint64_t ByteWidth = 0;   // 0: to the buffer's end.
};

// A view keeps its buffer alive.
class IBufferView : public IDeviceObject {
 public:
  virtual const BufferViewDesc& GetDesc() const = 0;
  virtual IBuffer* GetBuffer() const = 0;
};

class IBuffer : public IDeviceObject {
 public:
  virtual const BufferDesc& GetDesc() const = 0;
  // Of the whole buffer; null without the matching bind flag.
  virtual IBufferView* GetDefaultView(BUFFER_VIEW_TYPE type) = 0;
  virtual void CreateView(const BufferViewDesc& desc, IBufferView** view) = 0;
  // As of the last call on the context; for the thread that is using the context.
  virtual RESOURCE_STATE GetState() const = 0;
};

}  // namespace Diligent
