/*
 * Checks a texture description, makes the Vulkan image or the read-back buffer behind it, and
 * works out how its levels lie in linear memory. Create refuses faulty descriptions first; the
 * constructor then normalises its own copy, on which the later steps rely. An image gets its
 * memory, then its default views and last its contents, because the state it is left in comes from
 * those views. Fill and Staging lay subresources out alike: packed rows, level after level within
 * a slice, each start rounded up to kTexelCopyAlignment.
 */
#include "standin/engine/resources/texture.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "standin/engine/core/formats.h"
#include "standin/engine/core/messages.h"
#include "standin/engine/resources/barriers.h"

namespace Diligent::vulkan {
namespace {

constexpr uint32_t kCubeFaces = 6;

// Returns the first fault as text for the error message, or null when there is none. The order
// matters: the format and the type are known to be valid before the sizes are judged by them.
const char* FindFault(const TextureDesc& desc, const TextureData* data) {
  const bool hasData = data && data->NumSubresources != 0;
  // Depth counts only for a 3D texture; the constructor likewise sets it to 1 for the others.
  const uint32_t depth = desc.Type == RESOURCE_DIM_TEX_3D ? desc.Depth : 1;
  if (ToVkFormat(desc.Format) == VK_FORMAT_UNDEFINED) return "its format is unknown";
  if (desc.Type < RESOURCE_DIM_TEX_2D || desc.Type > RESOURCE_DIM_TEX_CUBE) return "its type is unknown";
  if (desc.Width == 0 || desc.Height == 0 || depth == 0 || desc.ArraySize == 0) return "it is empty";
  // A full chain halves the largest side down to 1, so its length is that side's bit width:
  // 300x100 allows 9 levels, as 300 needs 9 bits.
  if (desc.MipLevels == 0 || desc.MipLevels > uint64_t(std::bit_width(std::max({desc.Width, desc.Height, depth})))) {
    return "its size has no such number of levels";
  }
  // This also refuses 0, which has no bit set.
  if (!std::has_single_bit(desc.SampleCount)) return "its sample count is no power of two";
  if (desc.Type == RESOURCE_DIM_TEX_CUBE) {
    if (desc.ArraySize != kCubeFaces || desc.Width != desc.Height) return "a cube has six square faces";
  } else if (desc.Type != RESOURCE_DIM_TEX_2D_ARRAY && desc.ArraySize != 1) {
    return "only an array has slices";
  }
  // One entry is needed for each level of each slice: a cube with 3 levels takes 18.
  if (hasData && data->NumSubresources != desc.MipLevels * desc.ArraySize) return "its initial data is incomplete";
  switch (desc.Usage) {
    case USAGE_IMMUTABLE: return hasData ? nullptr : "an immutable texture needs initial data";
    case USAGE_DEFAULT: return nullptr;
    case USAGE_STAGING:
      return desc.CPUAccessFlags == CPU_ACCESS_READ && !hasData ? nullptr : "a staging texture is for reading back";
    default: return "a texture has no such usage";
  }
}

// Expects the normalised description, as the depth goes into the extent unchecked. Both transfer
// usages are set whatever the bind flags, since first contents are written by transfer commands.
VkImageCreateInfo DescribeImage(const TextureDesc& desc) {
  VkImageCreateInfo info{.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
                         .imageType = desc.Type == RESOURCE_DIM_TEX_3D ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D,
                         .format = ToVkFormat(desc.Format),
                         .extent = {desc.Width, desc.Height, desc.Depth},
                         .mipLevels = desc.MipLevels,
                         .arrayLayers = desc.ArraySize,
                         .samples = static_cast<VkSampleCountFlagBits>(desc.SampleCount),
                         .usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT};
  if (desc.Type == RESOURCE_DIM_TEX_CUBE) info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  // Without this flag Vulkan refuses views whose format differs from the image's, which FormatFits
  // allows for typeless textures.
  if (GetTextureFormatAttribs(desc.Format).IsTypeless) info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  for (const TextureBinding& binding : kTextureBindings) {
    if (desc.BindFlags & binding.flag) info.usage |= binding.usage;
  }
  return info;
}

// The limits depend on the whole combination of format, type, usage and flags, so the driver is
// asked about this very image. A combination that it does not support at all fails the call
// itself.
bool DeviceCanMake(const LogicalDevice& vk, const VkImageCreateInfo& info) {
  VkImageFormatProperties most;
  return vk.GetInstance().vkGetPhysicalDeviceImageFormatProperties(
             vk.Physical(), info.format, info.imageType, info.tiling, info.usage, info.flags, &most) == VK_SUCCESS &&
         info.extent.width <= most.maxExtent.width && info.extent.height <= most.maxExtent.height &&
         info.extent.depth <= most.maxExtent.depth && info.arrayLayers <= most.maxArrayLayers &&
         info.mipLevels <= most.maxMipLevels && (most.sampleCounts & info.samples);
}

// Zero and unknown fields mean "choose for me". The dimension must be settled before the slice
// count, which depends on it. A first level or slice beyond the end can wrap the subtraction here,
// but ViewFits then refuses the view by its first index.
void FillInDefaults(TextureViewDesc& view, const TextureDesc& texture) {
  const bool sampled = view.ViewType == TEXTURE_VIEW_SHADER_RESOURCE;
  if (view.Format == TEX_FORMAT_UNKNOWN) view.Format = DefaultViewFormat(texture.Format);
  if (view.TextureDim == RESOURCE_DIM_UNDEFINED) {
    // A cube is sampled as a cube, but other views see its six faces as array slices.
    view.TextureDim = texture.Type == RESOURCE_DIM_TEX_CUBE && !sampled ? RESOURCE_DIM_TEX_2D_ARRAY : texture.Type;
  }
  // A sampled view takes the remaining levels, so 10 levels from level 3 on give 7; other views
  // take a single level.
  if (view.NumMipLevels == 0) view.NumMipLevels = sampled ? texture.MipLevels - view.MostDetailedMip : 1;
  if (view.NumArraySlices == 0) {
    view.NumArraySlices = view.TextureDim == RESOURCE_DIM_TEX_2D ? 1 : texture.ArraySize - view.FirstArraySlice;
  }
}

// Two engine formats may map to one Vulkan format and then fit each other. A typeless texture also
// accepts a format whose elements have the same size.
bool FormatFits(TEXTURE_FORMAT view, TEXTURE_FORMAT texture) {
  const TextureFormatAttribs& stored = GetTextureFormatAttribs(texture);
  return ToVkFormat(view) == ToVkFormat(texture) ||
         (stored.IsTypeless && GetTextureFormatAttribs(view).ElementSize == stored.ElementSize);
}

bool ViewFits(const TextureViewDesc& view, const TextureDesc& texture) {
  // Compared without adding first and count, which could overflow: of 6 slices, first 4 allows a
  // count of 2 but not 3.
  const auto inside = [](uint32_t first, uint32_t count, uint32_t total) {
    return first < total && count <= total - first;
  };
  // The range check on the type comes first because it guards the table lookup after it.
  return view.ViewType < std::size(kTextureBindings) && (texture.BindFlags & kTextureBindings[view.ViewType].flag) &&
         FormatFits(view.Format, texture.Format) &&
         (view.TextureDim == RESOURCE_DIM_TEX_3D) == (texture.Type == RESOURCE_DIM_TEX_3D) &&
         (view.TextureDim != RESOURCE_DIM_TEX_CUBE || texture.Type == RESOURCE_DIM_TEX_CUBE) &&
         inside(view.MostDetailedMip, view.NumMipLevels, texture.MipLevels) &&
         inside(view.FirstArraySlice, view.NumArraySlices, texture.ArraySize);
}

VkImageViewType ToViewType(RESOURCE_DIMENSION dimension) {
  switch (dimension) {
    case RESOURCE_DIM_TEX_2D_ARRAY: return VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    case RESOURCE_DIM_TEX_3D: return VK_IMAGE_VIEW_TYPE_3D;
    case RESOURCE_DIM_TEX_CUBE: return VK_IMAGE_VIEW_TYPE_CUBE;
    default: return VK_IMAGE_VIEW_TYPE_2D;
  }
}

// Shaders and copies see one aspect at a time.
VkImageAspectFlags FirstAspect(VkImageAspectFlags aspects) { return aspects & ~(aspects - 1); }

// Rounds up, as a partly covered block is stored whole: 10 texels in blocks of 4 take 3 blocks.
// With a block size of 1 the count is unchanged.
uint32_t BlocksOf(uint32_t texels, TEXTURE_FORMAT format) {
  const uint32_t blockSize = GetTextureFormatAttribs(format).BlockSize;
  return (texels + blockSize - 1) / blockSize;
}

}  // namespace

TextureView::TextureView(Texture& texture, const TextureViewDesc& desc, Owned<VkImageView> handle, uint64_t id,
                         bool isDefault)
    : texture_(texture), desc_(desc), handle_(std::move(handle)), id_(id) {
  const Box level = texture.WholeLevel(desc.MostDetailedMip);
  extent_ = {level.MaxX, level.MaxY};
  // A depth texture read by shaders is kept in the depth-read state instead of the general
  // shader-resource state of the table.
  const bool readsDepth =
      desc.ViewType == TEXTURE_VIEW_SHADER_RESOURCE && (texture.GetDesc().BindFlags & BIND_DEPTH_STENCIL);
  stateInUse_ = readsDepth ? RESOURCE_STATE_DEPTH_READ : kTextureBindings[desc.ViewType].state;
  layoutInUse_ = LayoutOf(stateInUse_);
  if (isDefault) {
    ShareLifetimeWith(texture);
  } else {
    reference_ = &texture;
  }
}

ITexture* TextureView::GetTexture() const { return &texture_; }

RefCntAutoPtr<Texture> Texture::Create(std::shared_ptr<Gpu> gpu, const TextureDesc& desc, const TextureData* data) {
  if (const char* fault = FindFault(desc, data)) {
    ReportError(fmt::format("texture '{}' is refused: {}", NameOrEmpty(desc.Name), fault));
    return nullptr;
  }
  // Held by a counted pointer from the start, so each early return below also releases what was
  // made so far.
  RefCntAutoPtr<Texture> texture = new Texture(std::move(gpu), desc);
  // A staging texture has neither image nor views, so it leaves before those steps.
  if (texture->IsStaging()) return texture->AllocateStaging() ? texture : nullptr;
  // The default views must exist before Fill, because RecordFirstContents takes the final state
  // from them.
  if (!texture->AllocateImage() || !texture->MakeDefaultViews()) return nullptr;
  if (data && data->NumSubresources != 0 && !texture->Fill(*data)) return nullptr;
  return texture;
}

// Only the handle is stored and memory_ stays empty, so destroying this texture does not free the
// image. The description skips FindFault, so the caller must pass a valid one.
RefCntAutoPtr<Texture> Texture::Wrap(std::shared_ptr<Gpu> gpu, const TextureDesc& desc, VkImage image) {
  RefCntAutoPtr<Texture> texture = new Texture(std::move(gpu), desc);
  texture->image_ = image;
  return texture->MakeDefaultViews() ? texture : nullptr;
}

Texture::Texture(std::shared_ptr<Gpu> gpu, const TextureDesc& desc)
    : gpu_(std::move(gpu)), name_(NameOrEmpty(desc.Name)), desc_(desc), aspects_(AspectsOf(desc.Format)) {
  // Points the copied description at the text owned here, as the caller's may not last.
  desc_.Name = name_.c_str();
  if (desc_.Type != RESOURCE_DIM_TEX_3D) desc_.Depth = 1;
  // With no bind flags, ViewFits refuses any view of a staging texture.
  if (IsStaging()) desc_.BindFlags = BIND_NONE;
}

bool Texture::AllocateImage() {
  const VkImageCreateInfo info = DescribeImage(desc_);
  if (!DeviceCanMake(gpu_->vk, info)) {
    ReportError(fmt::format("texture '{}' is beyond the GPU: {}x{}x{}, {} slices, {} samples, {}", name_, desc_.Width,
                            desc_.Height, desc_.Depth, desc_.ArraySize, desc_.SampleCount,
                            GetTextureFormatAttribs(desc_.Format).Name));
    return false;
  }
  memory_ = {*gpu_, gpu_->allocator.MakeImage(desc_.Name, info)};
  image_ = memory_->image;
  return static_cast<bool>(memory_);
}

bool Texture::AllocateStaging() {
  // The offset of the slice just past the last one is the sum of all that come before it, hence
  // the size of the whole buffer.
  const uint64_t size = Staging(0, desc_.ArraySize).offset;
  staging_ = {*gpu_,
              gpu_->allocator.MakeBuffer(desc_.Name, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, MemoryUse::CpuReads)};
  return static_cast<bool>(staging_);
}

bool Texture::MakeDefaultViews() {
  for (size_t type = 0; type < std::size(kTextureBindings); ++type) {
    // Types without their bind flag stay null, and GetDefaultView returns that null.
    if (!(desc_.BindFlags & kTextureBindings[type].flag)) continue;
    defaultViews_[type] = MakeView({.ViewType = static_cast<TEXTURE_VIEW_TYPE>(type)}, true);
    if (!defaultViews_[type]) return false;
  }
  return true;
}

// The description is taken by value, as the defaults are filled into it and the view keeps the
// completed copy.
std::unique_ptr<TextureView> Texture::MakeView(TextureViewDesc desc, bool isDefault) {
  FillInDefaults(desc, desc_);
  if (!ViewFits(desc, desc_)) {
    ReportError(fmt::format("texture '{}' has no such view", name_));
    return nullptr;
  }
  // A depth-stencil attachment covers both aspects, while other views take the lowest bit: depth 2
  // and stencil 4 make 6, and 6 & ~5 leaves 2, depth.
  const VkImageAspectFlags aspects =
      desc.ViewType == TEXTURE_VIEW_DEPTH_STENCIL ? aspects_ : FirstAspect(AspectsOf(desc.Format));
  const VkImageViewCreateInfo info{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                   .image = image_,
                                   .viewType = ToViewType(desc.TextureDim),
                                   .format = ToVkFormat(desc.Format),
                                   .subresourceRange = {aspects, desc.MostDetailedMip, desc.NumMipLevels,
                                                        desc.FirstArraySlice, desc.NumArraySlices}};
  Owned handle(*gpu_, gpu_->vk.Make(gpu_->vk.vkCreateImageView, info, "creating a texture view"));
  if (!handle) return nullptr;
  return std::make_unique<TextureView>(*this, desc, std::move(handle), gpu_->NewObjectId(), isDefault);
}

ITextureView* Texture::GetDefaultView(TEXTURE_VIEW_TYPE type) {
  return type < std::size(defaultViews_) ? defaultViews_[type].get() : nullptr;
}

// Ownership passes from the unique pointer to a counted reference, which the caller receives and
// must release. When MakeView fails, the caller gets null.
void Texture::CreateView(const TextureViewDesc& desc, ITextureView** view) {
  *view = RefCntAutoPtr<ITextureView>(MakeView(desc, false).release()).Detach();
}

// Works in two passes: the first lays out the regions and finds the total size, the second packs
// the data into an upload buffer of that size.
bool Texture::Fill(const TextureData& data) {
  std::vector<VkBufferImageCopy> regions;
  uint64_t size = 0;
  for (uint32_t i = 0; i < data.NumSubresources; ++i) {
    // The data runs through the levels of a slice before the next slice: with 3 levels, entry 7 is
    // level 1 of slice 2.
    const uint32_t level = i % desc_.MipLevels;
    // Region cannot come back empty here: FindFault has matched the number of entries to the
    // levels and slices, and a whole level lies inside itself.
    VkBufferImageCopy& region = regions.emplace_back(*Region(level, i / desc_.MipLevels, WholeLevel(level)));
    region.bufferOffset = size;
    // The next region must start at an aligned offset, so 20 bytes of data take up 32.
    size += AlignUp(PackedSize(region.imageExtent), kTexelCopyAlignment);
  }
  const Owned upload(
      *gpu_, gpu_->allocator.MakeBuffer(desc_.Name, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, MemoryUse::CpuWrites));
  if (!upload) return false;
  for (uint32_t i = 0; i < data.NumSubresources; ++i) {
    Pack(data.pSubResources[i], regions[i].imageExtent, upload->mapped + regions[i].bufferOffset);
  }
  RecordFirstContents([&](VkCommandBuffer commands) {
    gpu_->vk.vkCmdCopyBufferToImage(commands, upload->buffer, image_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    data.NumSubresources, regions.data());
  });
  return true;
}

// The clear command accepts colour aspects only, so a depth texture must not come here. One range
// covers all levels and slices.
void Texture::FillWithZeros() {
  RecordFirstContents([&](VkCommandBuffer commands) {
    const VkClearColorValue zeros{};
    const VkImageSubresourceRange all{aspects_, 0, desc_.MipLevels, 0, desc_.ArraySize};
    gpu_->vk.vkCmdClearColorImage(commands, image_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zeros, 1, &all);
  });
}

// Wraps the write in two transitions. The first puts the image in the layout that both writers
// name in their commands; the second leaves it ready for its first default view in table order, or
// as a copy source if it has none.
void Texture::RecordFirstContents(const std::function<void(VkCommandBuffer)>& write) {
  const auto firstView = std::ranges::find_if(defaultViews_, [](const auto& view) { return view != nullptr; });
  gpu_->queue.RecordSetup([&](VkCommandBuffer commands) {
    Barriers barriers;
    barriers.Require(*this, RESOURCE_STATE_COPY_DEST);
    barriers.Record(gpu_->vk, commands);
    write(commands);
    barriers.Require(*this,
                     firstView != std::end(defaultViews_) ? (*firstView)->StateInUse() : RESOURCE_STATE_COPY_SOURCE);
    barriers.Record(gpu_->vk, commands);
  });
}

// These are the logical sizes, not rounded up to whole blocks: a level 10 texels wide is followed
// by one of 5, even in a compressed format.
Box Texture::WholeLevel(uint32_t level) const {
  const MipLevelProperties mip = GetMipLevelProperties(desc_, level);
  return {0, mip.LogicalWidth, 0, mip.LogicalHeight, 0, mip.Depth};
}

std::optional<VkBufferImageCopy> Texture::Region(uint32_t level, uint32_t slice, const Box& box) const {
  const Box whole = WholeLevel(level);
  const uint32_t blockSize = GetTextureFormatAttribs(desc_.Format).BlockSize;
  // The first test refuses an empty box and one that starts past the end. The second lets the end
  // reach the last block's edge: a level 10 wide with blocks of 4 allows a maximum of 12, which
  // the extent below cuts back to 10.
  const auto inside = [](uint32_t min, uint32_t max, uint32_t size, uint32_t step) {
    return min < std::min(max, size) && max <= AlignUp(size, step);
  };
  if (!HasSubresource(level, slice) || !inside(box.MinX, box.MaxX, whole.MaxX, blockSize) ||
      !inside(box.MinY, box.MaxY, whole.MaxY, blockSize) || !inside(box.MinZ, box.MaxZ, whole.MaxZ, 1)) {
    return std::nullopt;
  }
  return VkBufferImageCopy{
      .imageSubresource = {FirstAspect(aspects_), level, slice, 1},
      .imageOffset = {static_cast<int32_t>(box.MinX), static_cast<int32_t>(box.MinY), static_cast<int32_t>(box.MinZ)},
      .imageExtent = {std::min(box.MaxX, whole.MaxX) - box.MinX, std::min(box.MaxY, whole.MaxY) - box.MinY,
                      box.MaxZ - box.MinZ}};
}

// Copies of a depth-stencil texture carry its depth alone, counted as 4 bytes a texel, so the
// format's own element size, which may include stencil, does not apply.
uint32_t Texture::CopiedElementSize() const {
  return aspects_ & VK_IMAGE_ASPECT_DEPTH_BIT ? sizeof(uint32_t) : GetTextureFormatAttribs(desc_.Format).ElementSize;
}

// Widened first, so that the product is formed in 64 bits. A 10x10 extent in 4x4 blocks of 8 bytes
// gives 8 * 3 * 3 = 72.
uint64_t Texture::PackedSize(const VkExtent3D& extent) const {
  return uint64_t{CopiedElementSize()} * BlocksOf(extent.width, desc_.Format) * BlocksOf(extent.height, desc_.Format) *
         extent.depth;
}

// Drops the source's padding: rows of 20 bytes with a Stride of 32 are read 32 apart and written
// 20 apart. The target must have room for PackedSize(extent) bytes.
void Texture::Pack(const TextureSubResData& source, const VkExtent3D& extent, std::byte* packed) const {
  // A height of 1 still counts as one row of blocks, so this is the size of a block row in
  // compressed formats.
  const uint64_t rowSize = PackedSize({extent.width, 1, 1});
  const uint32_t rows = BlocksOf(extent.height, desc_.Format);
  for (uint32_t z = 0; z < extent.depth; ++z) {
    const auto* row = static_cast<const std::byte*>(source.pData) + z * source.DepthStride;
    for (uint32_t y = 0; y < rows; ++y, packed += rowSize) std::memcpy(packed, row + y * source.Stride, rowSize);
  }
}

// Sums up the subresources before this one, in the order that Fill uses. For 8x8 texels of 4 bytes
// with 2 levels, these take 256 and 64 bytes, so slice 1 starts at 320. AllocateStaging passes a
// slice one past the end, so the slice must not be checked here.
Texture::StagingLevel Texture::Staging(uint32_t level, uint32_t slice) const {
  uint64_t offset = 0;
  for (uint32_t i = 0; i < slice * desc_.MipLevels + level; ++i) {
    const Box earlier = WholeLevel(i % desc_.MipLevels);
    offset += AlignUp(PackedSize({earlier.MaxX, earlier.MaxY, earlier.MaxZ}), kTexelCopyAlignment);
  }
  const Box box = WholeLevel(level);
  // The strides are those of packed rows; the alignment applies only to where a subresource
  // starts.
  return {offset, PackedSize({box.MaxX, 1, 1}), PackedSize({box.MaxX, box.MaxY, 1})};
}

}  // namespace Diligent::vulkan
