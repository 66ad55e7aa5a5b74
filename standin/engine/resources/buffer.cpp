/*
 * Makes GPU buffers and the views through which shaders reach them. Create tests the description,
 * then allocates, then copies any initial data in through an upload buffer; a failure at any step
 * gives null. A dynamic buffer has no memory of its own and uses the handle of the Gpu's dynamic
 * heap. Default views are built with the buffer, and other views are made on request.
 */
#include "standin/engine/resources/buffer.h"

#include <fmt/format.h>

#include <cstring>

#include "standin/engine/core/messages.h"
#include "standin/engine/resources/barriers.h"

namespace Diligent::vulkan {
namespace {

struct BufferBinding {
  BIND_FLAGS flag;
  VkBufferUsageFlags usage;
  RESOURCE_STATE readState;
};

// An unordered access buffer starts out readable, since its first write asks for a barrier of its
// own anyway.
constexpr BufferBinding kBindings[] = {
    {BIND_VERTEX_BUFFER, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, RESOURCE_STATE_VERTEX_BUFFER},
    {BIND_INDEX_BUFFER, VK_BUFFER_USAGE_INDEX_BUFFER_BIT, RESOURCE_STATE_INDEX_BUFFER},
    {BIND_UNIFORM_BUFFER, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, RESOURCE_STATE_CONSTANT_BUFFER},
    {BIND_SHADER_RESOURCE, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, RESOURCE_STATE_SHADER_RESOURCE},
    {BIND_UNORDERED_ACCESS, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, RESOURCE_STATE_SHADER_RESOURCE},
};

const char* FindFault(const Gpu& gpu, const BufferDesc& desc, const BufferData* data) {
  const bool hasData = data && data->pData;
  const bool hasViews = desc.BindFlags & (BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS);
  if (desc.Size == 0) return "it is empty";
  if (hasViews && desc.Mode != BUFFER_MODE_RAW) return "only a raw buffer has views";
  // Data may be shorter than the buffer: 64 bytes for a size of 256 fill the start and leave the
  // rest undefined.
  if (hasData && (data->DataSize == 0 || data->DataSize > desc.Size)) return "its initial data does not fit";
  switch (desc.Usage) {
    case USAGE_IMMUTABLE: return hasData ? nullptr : "an immutable buffer needs initial data";
    case USAGE_DEFAULT: return nullptr;
    case USAGE_DYNAMIC:
      // Fill and the views count from the start of handle_, which for a dynamic buffer is the
      // start of the shared heap and not a place of its own.
      if (hasData || hasViews) return "a dynamic buffer has neither initial data nor views";
      if (desc.Size > gpu.dynamicHeapSize) return "it is larger than the dynamic heap";
      return desc.CPUAccessFlags == CPU_ACCESS_WRITE ? nullptr : "a dynamic buffer needs write access";
    case USAGE_STAGING: return desc.CPUAccessFlags == CPU_ACCESS_READ ? nullptr : "a staging buffer needs read access";
  }
  return "its usage is unknown";
}

}  // namespace

BufferView::BufferView(Buffer& buffer, const BufferViewDesc& desc, bool isDefault) : buffer_(buffer), desc_(desc) {
  // Zero means up to the end: a size of 1024 and an offset of 256 give 768.
  if (desc_.ByteWidth == 0) desc_.ByteWidth = buffer.GetDesc().Size - desc_.ByteOffset;
  if (isDefault) {
    // A default view lies inside its buffer, where a counted reference back would keep the buffer
    // alive for good.
    ShareLifetimeWith(buffer);
  } else {
    reference_ = &buffer;
  }
}

IBuffer* BufferView::GetBuffer() const { return &buffer_; }

VkDescriptorBufferInfo BufferView::Descriptor() const {
  // The handle is read at each call, since default views exist before Allocate sets it. A view
  // wider than the device's limit is cut to that limit.
  return {buffer_.Handle(), desc_.ByteOffset,
          std::min<uint64_t>(desc_.ByteWidth, buffer_.Limits().maxStorageBufferRange)};
}

RefCntAutoPtr<Buffer> Buffer::Create(std::shared_ptr<Gpu> gpu, const BufferDesc& desc, const BufferData* data) {
  if (const char* fault = FindFault(*gpu, desc, data)) {
    ReportError(fmt::format("buffer '{}' is refused: {}", NameOrEmpty(desc.Name), fault));
    return nullptr;
  }
  RefCntAutoPtr<Buffer> buffer = new Buffer(std::move(gpu), desc);
  if (!buffer->Allocate() || (data && data->pData && !buffer->Fill(*data))) return nullptr;
  return buffer;
}

Buffer::Buffer(std::shared_ptr<Gpu> gpu, const BufferDesc& desc)
    : gpu_(std::move(gpu)), name_(NameOrEmpty(desc.Name)), desc_(desc) {
  // The copied description still points to the caller's string, which may not live as long as the
  // buffer.
  desc_.Name = name_.c_str();
  for (const BUFFER_VIEW_TYPE type : {BUFFER_VIEW_SHADER_RESOURCE, BUFFER_VIEW_UNORDERED_ACCESS}) {
    if (CanBeViewedAs(type)) defaultViews_[type].emplace(*this, BufferViewDesc{.ViewType = type}, true);
  }
}

bool Buffer::Allocate() {
  if (IsDynamic()) {
    handle_ = gpu_->dynamicHeap.buffer;
    return true;
  }
  VkBufferUsageFlags usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  for (const BufferBinding& binding : kBindings) {
    if (desc_.BindFlags & binding.flag) usage |= binding.usage;
  }
  const MemoryUse use = desc_.Usage == USAGE_STAGING ? MemoryUse::CpuReads : MemoryUse::Gpu;
  memory_ = {*gpu_, gpu_->allocator.MakeBuffer(desc_.Name, desc_.Size, usage, use)};
  handle_ = memory_->buffer;
  return static_cast<bool>(memory_);
}

bool Buffer::Fill(const BufferData& data) {
  const Owned upload(*gpu_, gpu_->allocator.MakeBuffer(desc_.Name, data.DataSize, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                       MemoryUse::CpuWrites));
  if (!upload) return false;
  std::memcpy(upload->mapped, data.pData, data.DataSize);

  // The buffer leaves setup in all its read states at once, so a first use as, say, vertex or
  // index buffer needs no further barrier.
  RESOURCE_STATE readable = RESOURCE_STATE_COPY_SOURCE;
  for (const BufferBinding& binding : kBindings) {
    if (desc_.BindFlags & binding.flag) readable |= binding.readState;
  }
  gpu_->queue.RecordSetup([&](VkCommandBuffer commands) {
    const VkBufferCopy region{.size = data.DataSize};
    gpu_->vk.vkCmdCopyBuffer(commands, upload->buffer, handle_, 1, &region);
    // Set directly, as no barrier is needed ahead of a new buffer's first copy. Require then takes
    // the copy's write as what the readers wait for.
    state_ = RESOURCE_STATE_COPY_DEST;
    Barriers barriers;
    barriers.Require(*this, readable);
    barriers.Record(gpu_->vk, commands);
  });
  return true;
}

bool Buffer::CanBeViewedAs(BUFFER_VIEW_TYPE type) const {
  return desc_.BindFlags & (type == BUFFER_VIEW_SHADER_RESOURCE ? BIND_SHADER_RESOURCE : BIND_UNORDERED_ACCESS);
}

IBufferView* Buffer::GetDefaultView(BUFFER_VIEW_TYPE type) {
  return type < std::size(defaultViews_) && defaultViews_[type] ? &*defaultViews_[type] : nullptr;
}

void Buffer::CreateView(const BufferViewDesc& desc, IBufferView** view) {
  *view = nullptr;
  // An offset equal to the size is refused even with a width of 0, as no bytes would be left. With
  // an alignment of 64, offset 128 passes and 100 does not.
  if (!CanBeViewedAs(desc.ViewType) || desc.ByteOffset >= desc_.Size || !Holds(desc.ByteOffset, desc.ByteWidth) ||
      desc.ByteOffset % Limits().minStorageBufferOffsetAlignment != 0) {
    ReportError(fmt::format("buffer '{}' has no such view: {} bytes at {}", name_, desc.ByteWidth, desc.ByteOffset));
    return;
  }
  *view = RefCntAutoPtr<IBufferView>(new BufferView(*this, desc, false)).Detach();
}

}  // namespace Diligent::vulkan
