/*
 * Copies a resolved texture from the GPU back to the guest address it stands for. ExecuteReadBack
 * accepts only a 2D texture whose format and size match the fetch, then Download copies it to a
 * staging texture, waits for the GPU and maps it. WriteGuestTexels then picks one host texel per
 * guest texel and stores it in the guest's layout and byte order. The texture's hash is taken
 * last, over the bytes just written.
 */
#include "lumabridge/src/executor/read_back_stage.h"

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>
#include <rex/graphics/texture_layout.h>
#include <rex/logging.h>

#include <cstring>

#include "lumabridge/src/executor/command_fields.h"

namespace lumabridge::renderer {
namespace {

using namespace Diligent;
using rex::graphics::TextureLayout;
using rex::graphics::TextureShape;
namespace xenos = rex::graphics::xenos;

constexpr uint32_t kTexelBytes = 4;

// Both the length of the guest span and the offsets written into it come from this shape, so they
// have to change together.
TextureShape FirstSlice(const xenos::TextureFetch& fetch) {
  TextureShape shape = TextureShape::Of(fetch);
  shape.depthOrArraySize = 1;
  return shape;
}

// The host texel under the centre of a guest texel.
uint64_t HostIndex(uint64_t guestIndex, uint64_t guestSize, uint64_t hostSize) {
  // With 1280 guest and 2560 host texels, index 0 gives 1 and index 1279 gives 2559; equal sizes
  // give the index itself. The result stays below hostSize as long as guestIndex is below
  // guestSize.
  return (2 * guestIndex + 1) * hostSize / (2 * guestSize);
}

void WriteGuestTexels(const MappedTextureSubresource& host, Extent hostSize, const xenos::TextureFetch& fetch,
                      std::span<uint8_t> guest) {
  const TextureShape shape = FirstSlice(fetch);
  const TextureLayout layout = GetTextureLayout(shape);
  for (uint32_t y = 0; y < shape.height; ++y) {
    // Rows are stepped by the mapped stride, since a staging row can be longer than its texels.
    const auto* row =
        static_cast<const uint8_t*>(host.pData) + HostIndex(y, shape.height, hostSize.height) * host.Stride;
    for (uint32_t x = 0; x < shape.width; ++x) {
      const size_t offset = GetBlockOffset(shape, layout, 0, 0, {x, y});
      // A texel that would end beyond the span is left out, so the write never leaves the guest
      // range.
      if (offset + kTexelBytes > guest.size()) continue;
      uint32_t texel;
      std::memcpy(&texel, row + HostIndex(x, shape.width, hostSize.width) * kTexelBytes, kTexelBytes);
      texel = xenos::GpuSwap(texel, fetch.endian);
      std::memcpy(&guest[offset], &texel, kTexelBytes);
    }
  }
}

}  // namespace

void ReadBackStage::ExecuteReadBack(const Command& command) {
  const xenos::TextureFetch fetch = TextureOf(command);
  if (fetch.dimension != xenos::Dimension::k2D) return;
  ResolvedTextures& textures = host_.resolvedTextures;
  ResolvedTexture* texture = textures.FindAt(command.address, /*cube=*/false);
  if (!texture || xenos::TextureFormat{texture->guestFormat} != fetch.format || texture->guestWidth != fetch.Width() ||
      texture->guestHeight != fetch.Height()) {
    return;
  }
  // The 16-bit formats are RGBA8 on the host too, but their texels are not its words.
  if (texture->format != TEX_FORMAT_RGBA8_UNORM ||
      rex::graphics::GetFormatInfo(fetch.format).BytesPerBlock() != kTexelBytes) {
    if (formatLog_.Take()) {
      rex::LogWarning(
          "[lumabridge] a resolved texture of guest format {} locked by the game: not read back (RGBA8 only, D171)",
          texture->guestFormat);
    }
    return;
  }

  const Clock::time_point start = Clock::now();
  const std::span<uint8_t> guest =
      textures.GuestBytes(command.address, GetTextureLayout(FirstSlice(fetch)).base.dataExtentBytes);
  // On failure the hash keeps its old value, matching guest memory that was not written.
  if (guest.empty() || !Download(*texture, fetch, guest)) return;

  // These bytes are not a change by the game.
  texture->guestHash = textures.HashGuestData(*texture);
  if (readBackLog_.Take()) {
    rex::LogInfo("[lumabridge] read back for the game's lock (D171): {:#x} {}x{} guest format {} ({}), {:.2f} ms{}",
                 command.address, texture->guestWidth, texture->guestHeight, texture->guestFormat,
                 fetch.tiled ? "tiled" : "linear", Milliseconds(Clock::now() - start), readBackLog_.Suffix());
  }
}

// False means that no guest byte was touched: both failures return before WriteGuestTexels.
bool ReadBackStage::Download(const ResolvedTexture& texture, const xenos::TextureFetch& fetch,
                             std::span<uint8_t> guest) {
  RefCntAutoPtr<ITexture> staging;
  host_.device.renderDevice->CreateTexture({.Name = "Lumabridge read-back",
                                            .Width = texture.width,
                                            .Height = texture.height,
                                            .Format = texture.format,
                                            .Usage = USAGE_STAGING,
                                            .CPUAccessFlags = CPU_ACCESS_READ},
                                           nullptr, &staging);
  if (!staging) return false;

  const RecordQueue::DirectScope direct(host_.Queue());
  IDeviceContext* context = host_.device.context;
  // The source may still be bound as a render target. Unbinding it here bypasses the host's record
  // of what is bound, so that record is dropped next.
  context->SetRenderTargets(0, nullptr, nullptr, RESOURCE_STATE_TRANSITION_MODE_NONE);
  host_.ForgetBoundState();
  context->CopyTexture({.pSrcTexture = texture.texture, .pDstTexture = staging});
  // Mapping a staging texture does not itself wait for the copy; without this the CPU could read
  // old contents.
  context->WaitForIdle();

  MappedTextureSubresource mapped;
  context->MapTextureSubresource(staging, 0, 0, MAP_READ, mapped);
  if (!mapped.pData) return false;
  WriteGuestTexels(mapped, {texture.width, texture.height}, fetch, guest);
  context->UnmapTextureSubresource(staging, 0, 0);
  return true;
}

}  // namespace lumabridge::renderer
