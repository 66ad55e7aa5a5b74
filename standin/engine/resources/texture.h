#pragma once

#include <string>

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

class Texture;

class TextureView final : public ITextureView {
 public:
  // A default view is a part of its texture; any other holds a reference to it.
  TextureView(Texture& texture, const TextureViewDesc& desc, Owned<VkImageView> handle, uint64_t id, bool isDefault);

  const TextureViewDesc& GetDesc() const override { return desc_; }
  ITexture* GetTexture() const override;

  Texture& Viewed() const { return texture_; }
  VkImageView Handle() const { return *handle_; }
  uint64_t Id() const { return id_; }
  // Of its first level.
  VkExtent2D Extent() const { return extent_; }
  // The state that its texture must be in for the view to be used.
  RESOURCE_STATE StateInUse() const { return stateInUse_; }
  VkImageLayout LayoutInUse() const { return layoutInUse_; }

 private:
  Texture& texture_;
  RefCntAutoPtr<ITexture> reference_;
  TextureViewDesc desc_;
  Owned<VkImageView> handle_;
  uint64_t id_;
  VkExtent2D extent_;
  RESOURCE_STATE stateInUse_;
  VkImageLayout layoutInUse_;
};

class Texture final : public ITextureVk {
 public:
  static RefCntAutoPtr<Texture> Create(std::shared_ptr<Gpu> gpu, const TextureDesc& desc, const TextureData* data);
  // Around a swap chain's image.
  static RefCntAutoPtr<Texture> Wrap(std::shared_ptr<Gpu> gpu, const TextureDesc& desc, VkImage image);

  const TextureDesc& GetDesc() const override { return desc_; }
  ITextureView* GetDefaultView(TEXTURE_VIEW_TYPE type) override;
  void CreateView(const TextureViewDesc& desc, ITextureView** view) override;
  RESOURCE_STATE GetState() const override { return state_; }
  VkImage GetVkImage() const override { return image_; }

  void SetState(RESOURCE_STATE state) { state_ = state; }
  VkImageAspectFlags Aspects() const { return aspects_; }
  // For a colour texture just made without data: zeros, ready for its shaders.
  void FillWithZeros();

  bool HasSubresource(uint32_t level, uint32_t slice) const {
    return level < desc_.MipLevels && slice < desc_.ArraySize;
  }
  Box WholeLevel(uint32_t level) const;
  // The copy of a box between a level and tightly packed rows at the start of a buffer; of a depth-stencil texture,
  // its depth. None when the box is empty or not inside; a box may reach to the end of a compressed level's blocks.
  std::optional<VkBufferImageCopy> Region(uint32_t level, uint32_t slice, const Box& box) const;
  uint64_t PackedSize(const VkExtent3D& extent) const;
  void Pack(const TextureSubResData& source, const VkExtent3D& extent, std::byte* packed) const;

  // A staging texture is a buffer that holds its levels one after the other.
  struct StagingLevel {
    uint64_t offset;
    uint64_t stride;
    uint64_t depthStride;
  };
  bool IsStaging() const { return desc_.Usage == USAGE_STAGING; }
  const BufferMemory& StagingMemory() const { return *staging_; }
  StagingLevel Staging(uint32_t level, uint32_t slice) const;

  // A swap chain's image is not there before this semaphore is signalled; whoever first uses the image takes it.
  VkSemaphore acquired = VK_NULL_HANDLE;

 private:
  Texture(std::shared_ptr<Gpu> gpu, const TextureDesc& desc);
  bool AllocateImage();
  bool AllocateStaging();
  bool MakeDefaultViews();
  bool Fill(const TextureData& data);
  void RecordFirstContents(const std::function<void(VkCommandBuffer)>& write);
  std::unique_ptr<TextureView> MakeView(TextureViewDesc desc, bool isDefault);
  uint32_t CopiedElementSize() const;

  std::shared_ptr<Gpu> gpu_;
  std::string name_;
  TextureDesc desc_;
  VkImageAspectFlags aspects_;
  Owned<ImageMemory> memory_;
  Owned<BufferMemory> staging_;
  VkImage image_ = VK_NULL_HANDLE;
  RESOURCE_STATE state_ = RESOURCE_STATE_UNDEFINED;
  std::unique_ptr<TextureView> defaultViews_[4];
};

// The binding that each type of view needs, in the order of TEXTURE_VIEW_TYPE.
struct TextureBinding {
  BIND_FLAGS flag;
  VkImageUsageFlags usage;
  VkFormatFeatureFlags feature;
  RESOURCE_STATE state;
};

inline constexpr TextureBinding kTextureBindings[] = {
    {BIND_SHADER_RESOURCE, VK_IMAGE_USAGE_SAMPLED_BIT, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT,
     RESOURCE_STATE_SHADER_RESOURCE},
    {BIND_RENDER_TARGET, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT,
     RESOURCE_STATE_RENDER_TARGET},
    {BIND_DEPTH_STENCIL, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT,
     RESOURCE_STATE_DEPTH_WRITE},
    {BIND_UNORDERED_ACCESS, VK_IMAGE_USAGE_STORAGE_BIT, VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT,
     RESOURCE_STATE_UNORDERED_ACCESS},
};

// Where a copy between a buffer and a texture of any format may start.
inline constexpr uint64_t kTexelCopyAlignment = 16;

}  // namespace Diligent::vulkan
