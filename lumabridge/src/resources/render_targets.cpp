/*
 * Maps guest EDRAM surfaces to host textures, creating one for each distinct layout and kind on
 * first request. Get goes through a small cache of recent targets, then the ordered map, then
 * Create. The other lookups search the map without creating anything, and pick the latest written
 * target among those that differ in size or kind. FreeUnused advances the frame count by which use
 * is measured, so it has to be called once per frame.
 */
#include "lumabridge/src/resources/render_targets.h"

#include <Diligent/render_device.h>
#include <rex/graphics/xenos.h>
#include <rex/logging.h>

#include <algorithm>
#include <string>

#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;
namespace xenos = rex::graphics::xenos;

TEXTURE_FORMAT HostColorTargetFormat(uint32_t guestFormat) {
  using enum xenos::ColorTargetFormat;
  // Several guest formats share a host format. A value outside the list leaves the switch and
  // gives TEX_FORMAT_UNKNOWN, on which Create fails.
  switch (xenos::ColorTargetFormat{guestFormat}) {
    case k_8_8_8_8:
    case k_8_8_8_8_GAMMA:
    case k_2_10_10_10:
    case k_2_10_10_10_AS_10_10_10_10: return TEX_FORMAT_RGBA8_UNORM;
    case k_2_10_10_10_FLOAT:
    case k_2_10_10_10_FLOAT_AS_16_16_16_16:
    case k_16_16_16_16_FLOAT: return TEX_FORMAT_RGBA16_FLOAT;
    case k_16_16: return TEX_FORMAT_RG16_SNORM;
    case k_16_16_16_16: return TEX_FORMAT_RGBA16_SNORM;
    case k_16_16_FLOAT: return TEX_FORMAT_RG16_FLOAT;
    case k_32_FLOAT: return TEX_FORMAT_R32_FLOAT;
    case k_32_32_FLOAT: return TEX_FORMAT_RG32_FLOAT;
  }
  return TEX_FORMAT_UNKNOWN;
}

TEXTURE_FORMAT HostDepthTargetFormat(uint32_t guestFormat, bool deviceHasD24S8) {
  // Float24 depth goes to a 32-bit float format even where the device has D24S8, because that one
  // stores normalized integers.
  const bool floatDepth = xenos::DepthTargetFormat{guestFormat} == xenos::DepthTargetFormat::D24FS8;
  return deviceHasD24S8 && !floatDepth ? TEX_FORMAT_D24_UNORM_S8_UINT : TEX_FORMAT_D32_FLOAT_S8X24_UINT;
}

bool DeviceHasD24S8(IRenderDevice* device) {
  constexpr BIND_FLAGS kNeeded = BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE;
  // Compares with the whole mask, since a device that offers only one of the two uses does not
  // qualify.
  return (device->GetTextureFormatInfoExt(TEX_FORMAT_D24_UNORM_S8_UINT).BindFlags & kNeeded) == kNeeded;
}

uint64_t TextureBytes(ITexture* texture) {
  if (!texture) return 0;
  const TextureDesc& desc = texture->GetDesc();
  uint64_t bytes = 0;
  // MipSize covers one slice and one sample. A single-level 1280x720 RGBA8 texture has 3,686,400
  // bytes, and six slices of it 22,118,400. ArraySize is applied to layered types only, because a
  // 3D texture keeps its depth in the same field.
  for (uint32_t level = 0; level < desc.MipLevels; ++level) bytes += GetMipLevelProperties(desc, level).MipSize;
  const bool layered = desc.Type == RESOURCE_DIM_TEX_2D_ARRAY || desc.Type == RESOURCE_DIM_TEX_CUBE;
  return bytes * (layered ? desc.ArraySize : 1) * std::max(desc.SampleCount, 1u);
}

void RenderTargets::Initialize(IRenderDevice* device, const TargetScales& scales) {
  device_ = device;
  scales_ = scales;
  hasD24S8_ = DeviceHasD24S8(device);
  if (!hasD24S8_) {
    rex::LogInfo(
        "[lumabridge] the device has no D24_UNORM_S8_UINT depth targets: the guest's D24S8 depth is "
        "D32_FLOAT_S8X24_UINT (D103)");
  }
}

HostTarget* RenderTargets::Get(const SurfaceDescription& surface, TargetKind kind) {
  if (!surface.Present()) return nullptr;
  const Key key{TargetKey(surface), kind};
  // Looks through the last few targets before searching the map. The pointers stay valid while
  // other entries come and go, as map nodes do not move, but they must be dropped when their own
  // target is freed.
  for (const RecentEntry& recent : recent_) {
    if (recent.target && recent.key == key) {
      recent.target->lastUsed = frame_;
      return recent.target;
    }
  }

  const auto [entry, isNew] = targets_.try_emplace(key);
  HostTarget& target = entry->second;
  target.lastUsed = frame_;
  // A failed creation leaves its entry in the map without a texture. Later calls then stop at the
  // next check, so they neither try again nor repeat the log message.
  if (isNew) return Create(target, key) ? &target : nullptr;
  if (!target.texture) return nullptr;

  // Overwrites the slots in turn. A new target gets here at its second request, not at its
  // creation.
  recent_[nextRecent_] = {key, &target};
  nextRecent_ = (nextRecent_ + 1) % recent_.size();
  return &target;
}

bool RenderTargets::Create(HostTarget& target, const Key& key) const {
  const TargetKey& surface = key.surface;
  const TEXTURE_FORMAT format =
      surface.depth ? HostDepthTargetFormat(surface.format, hasD24S8_) : HostColorTargetFormat(surface.format);
  if (format == TEX_FORMAT_UNKNOWN) {
    rex::LogWarning("[lumabridge] render target format {} not supported", surface.format);
    return false;
  }

  const std::string name = fmt::format("Lumabridge {} {}x{} base {}{}", surface.depth ? "depth" : "color",
                                       surface.width, surface.height, surface.edramBase, NameSuffix(key.kind));
  target.scale = scales_.For(key.kind);
  target.width = HostExtent(surface.width, target.scale.x);
  target.height = HostExtent(surface.height, target.scale.y);
  target.texture = MakeTexture(device_, name.c_str(), target.width, target.height, format,
                               (surface.depth ? BIND_DEPTH_STENCIL : BIND_RENDER_TARGET) | BIND_SHADER_RESOURCE);
  if (!target.texture) {
    rex::LogError("[lumabridge] could not create the render target {}", name);
    return false;
  }

  target.targetView =
      target.texture->GetDefaultView(surface.depth ? TEXTURE_VIEW_DEPTH_STENCIL : TEXTURE_VIEW_RENDER_TARGET);
  target.shaderView = target.texture->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE);
  if (surface.depth) {
    // The default shader view of a depth-stencil texture reads depth. Stencil needs a view of its
    // own, in the typeless format that matches the depth layout and exposes the 8 stencil bits.
    const TEXTURE_FORMAT stencil =
        format == TEX_FORMAT_D24_UNORM_S8_UINT ? TEX_FORMAT_X24_TYPELESS_G8_UINT : TEX_FORMAT_X32_TYPELESS_G8X24_UINT;
    target.texture->CreateView({.ViewType = TEXTURE_VIEW_SHADER_RESOURCE, .Format = stencil}, &target.stencilView);
  }
  target.guestWidth = surface.width;
  target.guestHeight = surface.height;
  target.format = format;
  target.depth = surface.depth;
  target.floatDepth = surface.depth && xenos::DepthTargetFormat{surface.format} == xenos::DepthTargetFormat::D24FS8;
  target.kind = key.kind;
  rex::LogInfo(
      "[lumabridge] new render target: {} (pitch {}, {}x MSAA in the guest, guest format {}; {}x{} on the host)", name,
      surface.pitch, 1u << surface.msaaLog2, surface.format, target.width, target.height);
  return true;
}

HostTarget* RenderTargets::Find(const SurfaceDescription& surface, TargetKind kind) {
  if (!surface.Present()) return nullptr;
  const auto entry = targets_.find({TargetKey(surface), kind});
  return entry != targets_.end() && entry->second.texture ? &entry->second : nullptr;
}

RenderTargets::Alias RenderTargets::FindForResolve(const SurfaceDescription& surface) {
  const xenos::MsaaSamples samples{surface.MsaaLog2()};
  if (!surface.Present() || samples == xenos::MsaaSamples::One) return {};

  // Two samples stand one above the other, four in a 2x2 block. A 4x surface of pitch 640 is
  // therefore looked up as a single-sampled one of pitch 1280, while a 2x surface keeps its pitch
  // and only doubles vertically.
  Alias alias{.horizontal = samples == xenos::MsaaSamples::Two ? 1u : 2u, .vertical = 2};
  TargetKey layout(surface);
  layout.pitch *= alias.horizontal;
  layout.msaaLog2 = 0;
  alias.target = FindNewest(layout, [](const HostTarget& target) { return target.kind != TargetKind::Shadow; });
  if (alias.target) alias.target->lastUsed = frame_;
  return alias;
}

HostTarget* RenderTargets::FindColorAtBase(const SurfaceDescription& depthSurface, TargetKind kind, uint64_t stamp) {
  if (!depthSurface.Present() || !depthSurface.depth || depthSurface.MsaaLog2() != 0) return nullptr;

  TargetKey layout(depthSurface);
  // The key keeps the depth surface's base and pitch, so a match is a colour target laid over the
  // same EDRAM.
  layout.depth = false;
  layout.format = static_cast<uint32_t>(xenos::ColorTargetFormat::k_8_8_8_8);
  return FindNewest(layout, [&](const HostTarget& target) { return target.kind == kind && target.writeStamp > stamp; });
}

// Targets that differ only in size and kind are neighbours in the map.
template <typename Predicate>
HostTarget* RenderTargets::FindNewest(TargetKey layout, Predicate accepts) {
  // A zero size sorts before any real one, so lower_bound lands on the first target of the layout.
  // The walk ends at the first entry that differs in something other than size.
  layout.width = layout.height = 0;
  HostTarget* newest = nullptr;
  for (auto entry = targets_.lower_bound({layout}); entry != targets_.end(); ++entry) {
    TargetKey entryLayout = entry->first.surface;
    entryLayout.width = entryLayout.height = 0;
    if (entryLayout != layout) break;

    HostTarget& target = entry->second;
    // Entries of failed creations are passed over. On equal stamps the earlier entry in map order
    // stays.
    if (target.texture && accepts(target) && (!newest || target.writeStamp > newest->writeStamp)) newest = &target;
  }
  return newest;
}

FreedTextures RenderTargets::FreeUnused(uint64_t age) {
  // Every call counts a frame, but only calls 600, 1200 and so on go further.
  if (++frame_ % kFreeingPeriod != 0) return {};

  FreedTextures freed;
  std::erase_if(targets_, [&](const auto& entry) {
    const HostTarget& target = entry.second;
    // Entries without a texture stay, as they remember failures. With age 100 at frame 600, a
    // target last used in frame 499 goes and one from frame 500 stays.
    if (!target.texture || target.lastUsed + age >= frame_) return false;
    ++freed.count;
    freed.bytes += TextureBytes(target.texture);
    return true;
  });
  // The cache may point at erased targets, so all of it is emptied.
  if (freed.count != 0) recent_ = {};
  return freed;
}

uint64_t RenderTargets::MemoryBytes() const {
  uint64_t bytes = 0;
  for (const auto& [key, target] : targets_) bytes += TextureBytes(target.texture);
  return bytes;
}

}  // namespace lumabridge
