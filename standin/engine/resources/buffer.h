/*
 * Ties a GPU buffer to the views through which it is bound. A buffer keeps its handle, the offset
 * where its contents now start and the last state recorded for it; SetState and MoveTo change only
 * these numbers and issue no GPU commands. A view keeps a plain reference to its buffer, so the
 * buffer must outlive it.
 */
#pragma once

#include <string>

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

class Buffer;

class BufferView final : public IBufferView {
 public:
  // A default view is a part of its buffer; any other holds a reference to it.
  BufferView(Buffer& buffer, const BufferViewDesc& desc, bool isDefault);

  const BufferViewDesc& GetDesc() const override { return desc_; }
  IBuffer* GetBuffer() const override;

  Buffer& Viewed() const { return buffer_; }
  VkDescriptorBufferInfo Descriptor() const;

 private:
  Buffer& buffer_;
  RefCntAutoPtr<IBuffer> reference_;
  BufferViewDesc desc_;
};

class Buffer final : public IBuffer {
 public:
  static RefCntAutoPtr<Buffer> Create(std::shared_ptr<Gpu> gpu, const BufferDesc& desc, const BufferData* data);

  const BufferDesc& GetDesc() const override { return desc_; }
  IBufferView* GetDefaultView(BUFFER_VIEW_TYPE type) override;
  void CreateView(const BufferViewDesc& desc, IBufferView** view) override;
  RESOURCE_STATE GetState() const override { return state_; }

  void SetState(RESOURCE_STATE state) { state_ = state; }
  bool IsDynamic() const { return desc_.Usage == USAGE_DYNAMIC; }
  // Subtracting avoids the overflow that offset + size could have. With a Size of 256, offset 192
  // takes a size of 64 but not 65, and offset 256 takes only 0.
  bool Holds(uint64_t offset, uint64_t size) const { return offset <= desc_.Size && size <= desc_.Size - offset; }
  const VkPhysicalDeviceLimits& Limits() const { return gpu_->vk.Limits(); }
  std::byte* Mapped() const { return memory_->mapped; }

  // The contents start at Offset() in Handle(); every map with discard moves a dynamic buffer's.
  VkBuffer Handle() const { return handle_; }
  uint32_t Offset() const { return offset_; }
  void MoveTo(uint32_t heapOffset) { offset_ = heapOffset; }

 private:
  Buffer(std::shared_ptr<Gpu> gpu, const BufferDesc& desc);
  bool Allocate();
  bool Fill(const BufferData& data);
  bool CanBeViewedAs(BUFFER_VIEW_TYPE type) const;

  std::shared_ptr<Gpu> gpu_;
  std::string name_;
  BufferDesc desc_;
  Owned<BufferMemory> memory_;
  VkBuffer handle_ = VK_NULL_HANDLE;
  uint32_t offset_ = 0;
  RESOURCE_STATE state_ = RESOURCE_STATE_UNDEFINED;
  // Declared last, so the views are destroyed before the memory and the Gpu.
  std::optional<BufferView> defaultViews_[2];
};

}  // namespace Diligent::vulkan
