/*
 * Records the copies that carry bytes between the CPU, buffers and textures, and maps the memory
 * that the CPU writes or reads directly. An update puts the caller's bytes in the upload heap and
 * copies from there, while a texture update can also read from a buffer. The states are required
 * before the command buffer is fetched, and it is fetched outside a pass because Vulkan forbids
 * these copies inside one. Copies into staging memory also ask for a host read barrier, without
 * which the CPU might not see the result.
 */
#include <cstring>

#include "standin/engine/context/context.h"

namespace Diligent::vulkan {
namespace {

// Dynamic buffers are left out because the heap they share is created without transfer usage, so
// it can be neither the target nor the source of a copy.
bool IsWrittenByCopies(const Buffer* buffer) {
  return buffer && (buffer->GetDesc().Usage == USAGE_DEFAULT || buffer->GetDesc().Usage == USAGE_STAGING);
}

// Points the region at rows with the given strides, in bytes. False when Vulkan can't express them in texels.
bool SetBufferLayout(VkBufferImageCopy& region, const Texture& texture, uint64_t offset, uint64_t stride,
                     uint64_t depthStride) {
  // The bytes of one texel, or of one block when the format is compressed. On failure the region
  // may be half filled in, so callers must not use it.
  const uint64_t elementSize = texture.PackedSize({1, 1, 1});
  const uint32_t blockSize = GetTextureFormatAttribs(texture.GetDesc().Format).BlockSize;
  if (offset % elementSize != 0 || stride % elementSize != 0 ||
      stride < texture.PackedSize({region.imageExtent.width, 1, 1})) {
    return false;
  }
  region.bufferOffset = offset;
  // Vulkan wants the row length in texels. A stride of 256 bytes is 64 texels at 4 bytes each, but
  // 128 texels for BC1, whose 8-byte blocks are 4 texels wide.
  region.bufferRowLength = static_cast<uint32_t>(stride / elementSize * blockSize);
  // With a single slice the depth stride is never used, so it may hold anything.
  if (region.imageExtent.depth == 1) return true;
  // The height is counted in texels too: for BC1, a depth stride of 4096 over a stride of 256 is
  // 16 rows of blocks, or 64 texels.
  region.bufferImageHeight = static_cast<uint32_t>(depthStride / stride * blockSize);
  return depthStride % stride == 0 && region.bufferImageHeight >= region.imageExtent.height;
}

uint64_t BytesSpanned(const Texture& texture, const VkExtent3D& extent, const TextureSubResData& data) {
  const uint64_t rowSize = texture.PackedSize({extent.width, 1, 1});
  const uint64_t rows = texture.PackedSize({extent.width, extent.height, 1}) / rowSize;
  // The last row and the last slice count without their padding, so a buffer that ends right after
  // the last texel is accepted. A 64 by 64 image of 4-byte texels with a stride of 512 spans 63 *
  // 512 + 256 = 32512 bytes.
  return (extent.depth - 1) * data.DepthStride + (rows - 1) * data.Stride + rowSize;
}

// The box that a copied region takes in the destination.
Box Destination(const CopyTextureAttribs& attribs, const VkExtent3D& extent) {
  return {attribs.DstX, attribs.DstX + extent.width, attribs.DstY, attribs.DstY + extent.height, 0, extent.depth};
}

bool AreAlike(const Texture& a, const Texture& b) {
  const TextureDesc& first = a.GetDesc();
  const TextureDesc& second = b.GetDesc();
  if (first.SampleCount != second.SampleCount) return false;
  if (first.Format == second.Format) return true;
  const TextureFormatAttribs& one = GetTextureFormatAttribs(first.Format);
  const TextureFormatAttribs& other = GetTextureFormatAttribs(second.Format);
  // Different formats can be copied as raw bits if both are colour and their elements match.
  // RGBA8_UNORM to R32_FLOAT passes at 4 bytes each; BC1 to RG32_FLOAT fails, since both have 8
  // bytes but the block sizes are 4 and 1.
  return (a.Aspects() | b.Aspects()) == VK_IMAGE_ASPECT_COLOR_BIT && one.ElementSize == other.ElementSize &&
         one.BlockSize == other.BlockSize;
}

}  // namespace

void Context::MapBuffer(IBuffer* mapped, MAP_TYPE type, MAP_FLAGS flags, void*& data) {
  auto* buffer = static_cast<Buffer*>(mapped);
  // A rejected call leaves the caller with null and not with an old pointer.
  data = nullptr;
  if (buffer && buffer->IsDynamic() && type == MAP_WRITE && flags == MAP_FLAG_DISCARD) {
    const uint64_t size = buffer->GetDesc().Size;
    // Each discard takes new space and moves the buffer there, so the bytes that earlier draws
    // read are not overwritten.
    if (const std::optional<uint32_t> offset = dynamicHeap_.Allocate(size)) {
      buffer->MoveTo(*offset);
      data = gpu_->dynamicHeap.mapped + *offset;
    } else {
      // With the heap full the caller still gets memory to write to. Those bytes go nowhere, and
      // the buffer stays at its former place.
      if (discardedWrites_.size() < size) discardedWrites_.resize(size);
      data = discardedWrites_.data();
    }
  } else if (buffer && buffer->GetDesc().Usage == USAGE_STAGING && type == MAP_READ) {
    data = buffer->Mapped();
  } else {
    Reject(__func__, "the buffer cannot be mapped in this way");
  }
}

void Context::UpdateBuffer(IBuffer* updated, uint64_t offset, uint64_t size, const void* data,
                           RESOURCE_STATE_TRANSITION_MODE mode) {
  auto* buffer = static_cast<Buffer*>(updated);
  if (!IsWrittenByCopies(buffer) || !buffer->Holds(offset, size)) return Reject(__func__, "the range can't be written");
  // Vulkan does not allow a copy region of size zero, so an empty update ends here.
  if (size == 0) return;
  const std::optional<UploadHeap::Space> space = uploadHeap_.Allocate(size);
  if (!space) return;
  std::memcpy(space->bytes, data, size);

  Require(*buffer, RESOURCE_STATE_COPY_DEST, mode);
  const VkBufferCopy region{space->offset, offset, size};
  vk_.vkCmdCopyBuffer(CommandsOutsidePass(), space->buffer, buffer->Handle(), 1, &region);
}

void Context::CopyBuffer(IBuffer* from, uint64_t sourceOffset, RESOURCE_STATE_TRANSITION_MODE sourceMode, IBuffer* to,
                         uint64_t targetOffset, uint64_t size, RESOURCE_STATE_TRANSITION_MODE targetMode) {
  auto* source = static_cast<Buffer*>(from);
  auto* target = static_cast<Buffer*>(to);
  // A buffer can't be copied to itself, since it would have to be in the source and the target
  // state at once.
  if (!source || source->IsDynamic() || source == target || !IsWrittenByCopies(target) ||
      !source->Holds(sourceOffset, size) || !target->Holds(targetOffset, size)) {
    return Reject(__func__, "the range can't be copied");
  }
  if (size == 0) return;
  Require(*source, RESOURCE_STATE_COPY_SOURCE, sourceMode);
  Require(*target, RESOURCE_STATE_COPY_DEST, targetMode);
  const VkBufferCopy region{sourceOffset, targetOffset, size};
  vk_.vkCmdCopyBuffer(CommandsOutsidePass(), source->Handle(), target->Handle(), 1, &region);
  if (target->GetDesc().Usage == USAGE_STAGING) barriers_.RequireHostRead();
}

void Context::UpdateTexture(ITexture* updated, uint32_t level, uint32_t slice, const Box& box,
                            const TextureSubResData& data, RESOURCE_STATE_TRANSITION_MODE bufferMode,
                            RESOURCE_STATE_TRANSITION_MODE textureMode) {
  auto* texture = static_cast<Texture*>(updated);
  if (!texture || texture->GetDesc().Usage != USAGE_DEFAULT || texture->GetDesc().SampleCount != 1) {
    return Reject(__func__, "the texture can't be written");
  }
  std::optional<VkBufferImageCopy> region = texture->Region(level, slice, box);
  if (!region || (!data.pData && !data.pSrcBuffer)) return Reject(__func__, "the box is not in the texture");

  VkBuffer source = VK_NULL_HANDLE;
  // The buffer wins when both a buffer and a pointer are given.
  if (auto* buffer = static_cast<Buffer*>(data.pSrcBuffer)) {
    if (buffer->IsDynamic() || !SetBufferLayout(*region, *texture, data.SrcOffset, data.Stride, data.DepthStride) ||
        !buffer->Holds(data.SrcOffset, BytesSpanned(*texture, region->imageExtent, data))) {
      return Reject(__func__, "the texels are not in the buffer");
    }
    Require(*buffer, RESOURCE_STATE_COPY_SOURCE, bufferMode);
    source = buffer->Handle();
  } else {
    // The space is taken before any state is required, so running out of memory drops the update
    // without a trace in the commands. Only the offset is set afterwards, as the region keeps the
    // row layout that it came with.
    const std::optional<UploadHeap::Space> space = uploadHeap_.Allocate(texture->PackedSize(region->imageExtent));
    if (!space) return;
    texture->Pack(data, region->imageExtent, space->bytes);
    source = space->buffer;
    region->bufferOffset = space->offset;
  }
  Require(*texture, RESOURCE_STATE_COPY_DEST, textureMode);
  vk_.vkCmdCopyBufferToImage(CommandsOutsidePass(), source, texture->GetVkImage(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             1, &*region);
}

void Context::CopyTexture(const CopyTextureAttribs& attribs) {
  auto* source = static_cast<Texture*>(attribs.pSrcTexture);
  auto* target = static_cast<Texture*>(attribs.pDstTexture);
  if (!source || !target || source == target || source->IsStaging() || !AreAlike(*source, *target)) {
    return Reject(__func__, "these textures can't be copied");
  }
  const Box sourceBox = attribs.pSrcBox ? *attribs.pSrcBox : source->WholeLevel(attribs.SrcMipLevel);
  const std::optional<VkBufferImageCopy> from = source->Region(attribs.SrcMipLevel, attribs.SrcSlice, sourceBox);
  // The target box is built from the extent of the source region, so it is only worked out once
  // the source box has proved valid.
  const std::optional<VkBufferImageCopy> to =
      from ? target->Region(attribs.DstMipLevel, attribs.DstSlice, Destination(attribs, from->imageExtent))
           : std::nullopt;
  if (!to) return Reject(__func__, "the box is not in both textures");

  Require(*source, RESOURCE_STATE_COPY_SOURCE, attribs.SrcTextureTransitionMode);
  // A staging texture is backed by a buffer, so it takes another kind of copy and must leave
  // before the target is treated as an image.
  if (target->IsStaging()) return CopyToStaging(attribs, *from);
  Require(*target, RESOURCE_STATE_COPY_DEST, attribs.DstTextureTransitionMode);
  VkImageCopy region{from->imageSubresource, from->imageOffset, to->imageSubresource, to->imageOffset,
                     from->imageExtent};
  // A copy between images takes depth and stencil together, whereas a buffer copy region may name
  // only one aspect. The source's aspects fit both sides because AreAlike lets formats differ only
  // when both are colour.
  region.srcSubresource.aspectMask = region.dstSubresource.aspectMask = source->Aspects();
  vk_.vkCmdCopyImage(CommandsOutsidePass(), source->GetVkImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     target->GetVkImage(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

void Context::CopyToStaging(const CopyTextureAttribs& attribs, VkBufferImageCopy region) {
  const auto& source = *static_cast<Texture*>(attribs.pSrcTexture);
  const auto& target = *static_cast<Texture*>(attribs.pDstTexture);
  const Texture::StagingLevel level = target.Staging(attribs.DstMipLevel, attribs.DstSlice);
  const uint32_t blockSize = GetTextureFormatAttribs(target.GetDesc().Format).BlockSize;
  // Whole rows of blocks come first, then the blocks to the left. For BC1 with a stride of 256,
  // DstX 8 and DstY 8 give 2 * 256 + 16 = 528 bytes past the level's offset.
  const uint64_t offset =
      level.offset + attribs.DstY / blockSize * level.stride + target.PackedSize({attribs.DstX, 1, 1});
  // Vulkan can't copy a multisampled image to a buffer.
  if (source.GetDesc().SampleCount != 1 || !SetBufferLayout(region, target, offset, level.stride, level.depthStride)) {
    return Reject("CopyTexture", "the texture can't be read back");
  }
  vk_.vkCmdCopyImageToBuffer(CommandsOutsidePass(), source.GetVkImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                             target.StagingMemory().buffer, 1, &region);
  barriers_.RequireHostRead();
}

void Context::MapTextureSubresource(ITexture* read, uint32_t level, uint32_t slice, MAP_TYPE type,
                                    MappedTextureSubresource& mapped) {
  const auto* texture = static_cast<Texture*>(read);
  mapped = {};
  if (!texture || !texture->IsStaging() || type != MAP_READ || !texture->HasSubresource(level, slice)) {
    return Reject(__func__, "only a staging texture is mapped, for reading");
  }
  // Nothing here waits for the GPU, so the caller must know that the copy into this level has
  // finished before it reads.
  const Texture::StagingLevel staged = texture->Staging(level, slice);
  mapped = {texture->StagingMemory().mapped + staged.offset, staged.stride, staged.depthStride};
}

}  // namespace Diligent::vulkan
