/*
 * Keeps the host textures that resolves write and decides when each stops standing for its guest
 * memory. NoteResolve marks a texture as current and watches its guest range. The memory callback
 * only queues changed ranges; ApplyPendingInvalidations later matches them against the textures,
 * so lookups and resolves apply what is queued before they act. FindNewest then offers the latest
 * resolve at an address unless it has been invalidated. FreeUnused advances the frame count and
 * discards old textures, invalidated ones first.
 */
#include "lumabridge/src/resources/resolved_textures.h"

#include <Diligent/render_device.h>
#include <rex/graphics/texture_layout.h>
#include <rex/logging.h>
#include <rex/memory/memory.h>
#include <xxhash.h>

#include <algorithm>
#include <string>

#include "lumabridge/src/resources/guest_memory.h"

namespace lumabridge {
namespace {

using namespace Diligent;
namespace xenos = rex::graphics::xenos;
using rex::memory::kPageSize;
using rex::memory::kPhysicalSize;

// Chooses by guest texture format. The 16-bit packed colours widen to RGBA8 and the depth formats
// become R32_FLOAT; an unlisted format gives TEX_FORMAT_UNKNOWN, which keeps Create from making a
// texture.
TEXTURE_FORMAT HostResolveFormat(uint32_t guestFormat) {
  using enum xenos::TextureFormat;
  switch (xenos::TextureFormat{guestFormat}) {
    case k_8: return TEX_FORMAT_R8_UNORM;
    case k_1_5_5_5:
    case k_5_6_5:
    case k_8_8_8_8:
    case k_4_4_4_4:
    case k_8_8_8_8_AS_16_16_16_16: return TEX_FORMAT_RGBA8_UNORM;
    case k_2_10_10_10:
    case k_2_10_10_10_AS_16_16_16_16: return TEX_FORMAT_RGB10A2_UNORM;
    case k_8_8: return TEX_FORMAT_RG8_UNORM;
    case k_10_11_11:
    case k_11_11_10: return TEX_FORMAT_R11G11B10_FLOAT;
    case k_24_8:
    case k_24_8_FLOAT:
    case k_32_FLOAT: return TEX_FORMAT_R32_FLOAT;
    case k_16: return TEX_FORMAT_R16_UNORM;
    case k_16_16: return TEX_FORMAT_RG16_UNORM;
    case k_16_16_16_16: return TEX_FORMAT_RGBA16_UNORM;
    case k_16_EXPAND:
    case k_16_FLOAT: return TEX_FORMAT_R16_FLOAT;
    case k_16_16_EXPAND:
    case k_16_16_FLOAT: return TEX_FORMAT_RG16_FLOAT;
    case k_16_16_16_16_EXPAND:
    case k_16_16_16_16_FLOAT: return TEX_FORMAT_RGBA16_FLOAT;
    case k_32_32_FLOAT: return TEX_FORMAT_RG32_FLOAT;
    case k_32_32_32_32_FLOAT: return TEX_FORMAT_RGBA32_FLOAT;
    default: return TEX_FORMAT_UNKNOWN;
  }
}

const char* KindRemark(TargetKind kind) {
  constexpr const char* kRemarks[] = {"", " (reduced: from the reduced targets of a view over two frames, D159)",
                                      " (shadow map)", " (native: a reduced copy of the screen, D127)"};
  // Indexed by the enum's value, so the remarks must stay in the order of TargetKind.
  return kRemarks[static_cast<int>(kind)];
}

RefCntAutoPtr<ITexture> MakeLayeredTexture(IRenderDevice* device, const std::string& name, const ResolvedTexture& shape,
                                           TEXTURE_FORMAT format) {
  RefCntAutoPtr<ITexture> texture;
  device->CreateTexture({.Name = name.c_str(),
                         .Type = shape.cube ? RESOURCE_DIM_TEX_CUBE : RESOURCE_DIM_TEX_2D_ARRAY,
                         .Width = shape.width,
                         .Height = shape.height,
                         .ArraySize = shape.slices,
                         .Format = format,
                         .BindFlags = BIND_RENDER_TARGET | BIND_SHADER_RESOURCE},
                        nullptr, &texture);
  return texture;
}

ITextureView* CachedSliceView(ITexture* texture, std::vector<RefCntAutoPtr<ITextureView>>& views, uint32_t slice) {
  if (!texture || slice >= texture->GetDesc().ArraySize) return nullptr;
  // Makes room on the first call and changes nothing later, because the array size of a texture is
  // fixed.
  views.resize(texture->GetDesc().ArraySize);
  if (!views[slice]) {
    // A 2D array view of one slice also works for a cube, whose faces are slices, so each face can
    // be drawn into separately.
    texture->CreateView({.ViewType = TEXTURE_VIEW_RENDER_TARGET,
                         .TextureDim = RESOURCE_DIM_TEX_2D_ARRAY,
                         .FirstArraySlice = slice,
                         .NumArraySlices = 1},
                        &views[slice]);
  }
  return views[slice];
}

uint64_t BytesWithPackedCopy(const ResolvedTexture& texture) {
  return TextureBytes(texture.texture) + TextureBytes(texture.packedTexture);
}

// The minimum keeps the subtraction from wrapping: an address at or past the end gives 0.
uint32_t BytesToPhysicalEnd(uint32_t address) { return kPhysicalSize - std::min(address, kPhysicalSize); }

bool Overlaps(const ResolvedTexture& texture, uint32_t first, uint32_t last) {
  // `last` is inclusive, while the texture's end is exclusive. A texture at 0x1000 with length
  // 0x1000 does not overlap 0x2000-0x2FFF. Length 0, as before the first resolve, overlaps
  // nothing.
  return texture.guestLength != 0 && first < texture.guestAddress + texture.guestLength && last >= texture.guestAddress;
}

std::string Describe(const ResolvedTexture& texture) {
  return fmt::format("resolve target {:#x} {}x{}x{} guest format {}", texture.guestAddress, texture.guestWidth,
                     texture.guestHeight, texture.slices, texture.guestFormat);
}

}  // namespace

ITextureView* ResolvedTexture::SliceView(uint32_t slice) { return CachedSliceView(texture, sliceViews_, slice); }

ITextureView* ResolvedTexture::PackedView(IRenderDevice* device, uint32_t slice) {
  if (!texture || cube || slice >= slices) return nullptr;
  // The packed copy is made at the first request, with the host size and slices of the main
  // texture. If creation fails, the null texture makes CachedSliceView return null, and the next
  // call tries again.
  if (!packedTexture) {
    const std::string name = fmt::format("Lumabridge resolve packed {}x{}x{}", guestWidth, guestHeight, slices);
    packedTexture = MakeLayeredTexture(device, name, *this, TEX_FORMAT_RGBA8_UNORM);
    if (packedTexture) packedShaderView = packedTexture->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE);
  }
  return CachedSliceView(packedTexture, packedSliceViews_, slice);
}

// The registered callback holds a pointer to this object, so it must be removed before the object
// goes.
ResolvedTextures::~ResolvedTextures() { SetGuestMemory(nullptr); }

void ResolvedTextures::Initialize(IRenderDevice* device, const TargetScales& scales) {
  device_ = device;
  scales_ = scales;
}

void ResolvedTextures::SetGuestMemory(GuestMemory* memory) {
  // Unregisters from the old memory while guestMemory_ still refers to it and the handle is still
  // its own.
  if (guestMemory_) guestMemory_->Memory().UnregisterPhysicalMemoryInvalidationCallback(callbackHandle_);
  guestMemory_ = memory;
  if (memory) {
    callbackHandle_ = memory->Memory().RegisterPhysicalMemoryInvalidationCallback(OnPhysicalMemoryInvalidated, this);
  }
}

std::pair<uint32_t, uint32_t> ResolvedTextures::OnPhysicalMemoryInvalidated(void* context, uint32_t first,
                                                                            uint32_t length, bool exact) {
  constexpr std::pair<uint32_t, uint32_t> kNothingToKeepWatched{0, UINT32_MAX};
  if (length == 0) return kNothingToKeepWatched;

  auto& self = *static_cast<ResolvedTextures*>(context);
  // An inexact report counts as a CPU write. An exact one leaves open whether the data changed,
  // and is settled later by hash.
  const PendingRange range{.first = first, .last = first + length - 1, .writtenByCpu = !exact};
  // The lock covers the queue alone. The textures are left to ApplyPendingInvalidations, as they
  // have no lock of their own.
  const std::scoped_lock lock(self.pendingMutex_);
  PendingRange* previous = self.pendingRanges_.empty() ? nullptr : &self.pendingRanges_.back();
  // Joins a range to the last queued one when they touch or overlap: 0x1000-0x1FFF and
  // 0x2000-0x2FFF become 0x1000-0x2FFF. Ranges of different origin stay apart, because a CPU write
  // invalidates without a hash check.
  if (previous && previous->writtenByCpu == range.writtenByCpu && range.first <= previous->last + 1 &&
      previous->first <= range.last + 1) {
    previous->first = std::min(previous->first, range.first);
    previous->last = std::max(previous->last, range.last);
  } else {
    self.pendingRanges_.push_back(range);
  }
  self.pending_ = true;
  return kNothingToKeepWatched;
}

void ResolvedTextures::ApplyPendingInvalidations() {
  {
    const std::scoped_lock lock(pendingMutex_);
    // Swapping keeps the lock short. takenRanges_ is empty at this point because the end of this
    // method clears it, so the queue starts afresh; ranges that arrive from now on wait for the
    // next call.
    takenRanges_.swap(pendingRanges_);
    pending_ = false;
  }
  for (auto& [key, texture] : textures_) {
    if (texture.invalidated) continue;
    const PendingRange* cause = nullptr;
    for (const PendingRange& range : takenRanges_) {
      if (!Overlaps(texture, range.first, range.last)) continue;
      cause = &range;
      // A CPU write decides the matter, so the search ends. Otherwise the last overlapping range
      // is the one reported.
      if (range.writtenByCpu) break;
    }
    if (!cause) continue;

    // The hash is computed only when no CPU write overlaps. Equal hashes mean that the pages were
    // touched but the data stayed the same.
    if (cause->writtenByCpu || HashGuestData(texture) != texture.guestHash) {
      Invalidate(texture, *cause);
    } else {
      Keep(texture, *cause);
    }
  }
  takenRanges_.clear();
}

void ResolvedTextures::Keep(ResolvedTexture& texture, const PendingRange& range) {
  ++statistics_.kept;
  if (keptLogs_.Take()) {
    rex::LogInfo(
        "[lumabridge] {} kept: guest memory {:#x}-{:#x} allocated, released or reprotected with its data unchanged, {} "
        "frames after its last resolve{}",
        Describe(texture), range.first, range.last, frame_ - texture.lastResolve, keptLogs_.Suffix());
  }
  // The texture remains in use, so its range is watched again for later changes.
  texture.watched = guestMemory_ != nullptr;
  if (texture.watched) guestMemory_->WatchRange(texture.guestAddress, texture.guestLength);
}

void ResolvedTextures::Invalidate(ResolvedTexture& texture, const PendingRange& range) {
  texture.invalidated = true;
  // Must come before the release, which keeps pages covered by a watched texture; this one would
  // otherwise hold on to its own. The entry stays in the map, where a new resolve can make it
  // valid again.
  texture.watched = false;
  ReleaseUncoveredPages(texture.guestAddress, texture.guestLength);
  // Rises at creation, resolve, invalidation and freeing, the events that can change what
  // FindNewest returns.
  ++generation_;
  ++statistics_.invalidated;
  RememberFreed(texture, "invalidated");
  if (invalidationLogs_.Take()) {
    rex::LogInfo("[lumabridge] {} invalidated: guest memory {:#x}-{:#x} {}, {} frames after its last resolve{}",
                 Describe(texture), range.first, range.last,
                 range.writtenByCpu ? "written by the CPU" : "allocated, released or read into with new data",
                 frame_ - texture.lastResolve, invalidationLogs_.Suffix());
  }
}

void ResolvedTextures::RememberFreed(const ResolvedTexture& texture, const char* reason) {
  // One record per address, so a later loss replaces an earlier one.
  freed_[texture.guestAddress] = {.width = texture.guestWidth,
                                  .height = texture.guestHeight,
                                  .guestFormat = texture.guestFormat,
                                  .lastResolve = texture.lastResolve,
                                  .when = frame_,
                                  .reason = reason};
}

void ResolvedTextures::ReleaseUncoveredPages(uint32_t address, uint32_t length) {
  if (!guestMemory_ || length == 0) return;
  // Begins at the start of the page that holds the address. If pages are 0x1000 bytes, address
  // 0x1800 with length 0x1000 visits pages 0x1000 and 0x2000.
  for (uint32_t page = address / kPageSize * kPageSize; page < address + length; page += kPageSize) {
    // Textures can share a page, and it must stay watched while any watched one still touches it.
    const bool covered = std::ranges::any_of(textures_, [page](const auto& entry) {
      return entry.second.watched && Overlaps(entry.second, page, page + kPageSize - 1);
    });
    if (!covered) guestMemory_->ReleaseRange(page, kPageSize);
  }
}

ResolvedTexture* ResolvedTextures::GetOrCreate(ResolvedTextureKey key) {
  ApplyInvalidations();
  // Fixes the slice count before the lookup, so that one cube does not get two entries.
  if (key.cube) key.slices = xenos::kCubeFaces;

  const auto [entry, isNew] = textures_.try_emplace(key);
  ResolvedTexture& texture = entry->second;
  // Creation is tried once per key. If it fails, the entry stays without a texture and each later
  // call returns null.
  if (isNew) {
    ++generation_;
    texture.lastUsed = frame_;
    Create(texture, key);
  }
  return texture.texture ? &texture : nullptr;
}

void ResolvedTextures::Create(ResolvedTexture& texture, const ResolvedTextureKey& key) const {
  texture.format = HostResolveFormat(key.format);
  if (texture.format == TEX_FORMAT_UNKNOWN) {
    rex::LogWarning("[lumabridge] resolve to texture format {} not supported", key.format);
    return;
  }

  texture.kind = key.kind;
  texture.scale = scales_.For(key.kind);
  texture.width = HostExtent(key.width, texture.scale.x);
  texture.height = HostExtent(key.height, texture.scale.y);
  texture.slices = key.slices;
  texture.cube = key.cube;
  texture.guestWidth = key.width;
  texture.guestHeight = key.height;
  texture.guestFormat = key.format;
  texture.guestAddress = key.address;
  const char* cube = key.cube ? " cube" : "";
  const std::string name = fmt::format("Lumabridge resolve{} {}x{}x{} at {}{}", cube, key.width, key.height, key.slices,
                                       key.address, NameSuffix(key.kind));
  texture.texture = MakeLayeredTexture(device_, name, texture, texture.format);
  if (!texture.texture) return;

  texture.shaderView = texture.texture->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE);
  // An array texture also gets a 2D view of its first slice, for shaders that sample a plain 2D
  // texture. A cube has none.
  if (!key.cube) {
    texture.texture->CreateView(
        {.ViewType = TEXTURE_VIEW_SHADER_RESOURCE, .TextureDim = RESOURCE_DIM_TEX_2D, .NumArraySlices = 1},
        &texture.plainView);
  }
  rex::LogInfo("[lumabridge] new resolve target: {:#x} {}x{}x{}{}{} guest format {} ({}x{} on the host)", key.address,
               key.width, key.height, key.slices, cube, KindRemark(key.kind), key.format, texture.width,
               texture.height);
}

void ResolvedTextures::NoteResolve(ResolvedTexture& texture, uint32_t guestLength) {
  // Changes queued before this resolve concern the old contents. Applied after the flag is cleared
  // below, they could discard the new ones.
  ApplyInvalidations();
  ++generation_;
  texture.resolveNumber = ++resolveCounter_;
  texture.lastUsed = texture.lastResolve = frame_;
  texture.invalidated = false;
  // A resolve stands at this address again, so NoteGuestRead must no longer report the loss of an
  // earlier one.
  freed_.erase(texture.guestAddress);

  const uint32_t address = texture.guestAddress;
  const uint32_t length = std::min(guestLength, BytesToPhysicalEnd(address));
  // The same range is still watched, so the hash taken when the watch began is kept and the guest
  // data is not read again.
  if (texture.watched && texture.guestLength == length) return;

  const uint32_t formerLength = texture.watched ? texture.guestLength : 0;
  texture.guestLength = length;
  texture.watched = guestMemory_ && length != 0;
  if (texture.watched) {
    // The watch starts before the hash is taken, so that a write in between is reported and not
    // missed.
    guestMemory_->WatchRange(address, length);
    texture.guestHash = HashGuestData(texture);
  }
  // When the range shrinks from 0x3000 to 0x1000 bytes, the last 0x2000 are released. guestLength
  // already holds the new value, so this texture no longer covers the tail, though it does keep a
  // page that its new end reaches into.
  if (length < formerLength) ReleaseUncoveredPages(address + length, formerLength - length);
}

ResolvedTexture* ResolvedTextures::FindNewest(uint32_t address, std::optional<bool> cube) {
  ApplyInvalidations();
  ResolvedTexture* newest = nullptr;
  // Zero slices sort before any real texture at the address, so the walk meets all of them.
  for (auto entry = textures_.lower_bound({.address = address, .slices = 0});
       entry != textures_.end() && entry->first.address == address; ++entry) {
    ResolvedTexture& texture = entry->second;
    // Without a value for `cube`, the texture is compared with itself and both shapes match.
    if (!texture.texture || texture.cube != cube.value_or(texture.cube)) continue;
    if (!newest || texture.resolveNumber > newest->resolveNumber) newest = &texture;
  }
  // An invalidated newest texture gives null, not the next older one: if resolve 7 is invalidated,
  // a valid resolve 5 at the same address is stale too.
  return newest && !newest->invalidated ? newest : nullptr;
}

void ResolvedTextures::NoteGuestRead(uint32_t address) {
  const auto entry = freed_.find(address);
  if (entry == freed_.end()) return;
  ++statistics_.guestReads;

  FreedResolve& freed = entry->second;
  // The flag is tested first, so repeated reads at a logged address do not call Take again.
  if (freed.logged || !guestReadLogs_.Take()) return;
  freed.logged = true;
  rex::LogInfo(
      "[lumabridge] a draw reads guest memory at {:#x}, where a resolve wrote a {}x{} texture of guest format {}: {} "
      "{} frames ago, {} frames after its last resolve; it reads what guest memory holds there instead{}",
      address, freed.width, freed.height, freed.guestFormat, freed.reason, frame_ - freed.when,
      freed.when - freed.lastResolve, guestReadLogs_.Suffix());
}

std::span<uint8_t> ResolvedTextures::GuestBytes(uint32_t address, uint32_t length) const {
  if (!guestMemory_) return {};
  // Shortens the span so that it ends within physical memory.
  return {guestMemory_->Memory().TranslatePhysical(address), std::min(length, BytesToPhysicalEnd(address))};
}

uint64_t ResolvedTextures::HashGuestData(const ResolvedTexture& texture) const {
  const std::span<const uint8_t> bytes = GuestBytes(texture.guestAddress, texture.guestLength);
  return bytes.empty() ? 0 : XXH3_64bits(bytes.data(), bytes.size());
}

FreedTextures ResolvedTextures::FreeUnused(uint64_t age, uint64_t budgetBytes) {
  if (++frame_ % kFreeingPeriod != 0) return {};

  std::vector<decltype(textures_)::iterator> candidates;
  for (auto entry = textures_.begin(); entry != textures_.end(); ++entry) {
    // Strictly older than `age` frames. Entries without a texture stay, so a failed creation is
    // not repeated.
    if (entry->second.texture && entry->second.lastUsed + age < frame_) candidates.push_back(entry);
  }
  // False sorts before true, so invalidated textures come first, and within each group the longest
  // unused.
  std::ranges::stable_sort(candidates, {},
                           [](auto entry) { return std::pair(!entry->second.invalidated, entry->second.lastUsed); });

  FreedTextures freed;
  uint64_t total = MemoryBytes();
  for (const auto entry : candidates) {
    // Invalidated textures go whatever the budget. With a budget of 100 MB and 130 MB in use,
    // freeing 20 MB of invalidated ones leaves 110; a valid one of 15 MB follows, and at 95 the
    // loop stops. All later candidates are valid too, so nothing is missed.
    if (!entry->second.invalidated && total <= budgetBytes) break;
    // Taken out of the map first, so that the release below does not count this texture as
    // covering its pages. The node keeps it alive until the end of the pass.
    const auto node = textures_.extract(entry);
    const ResolvedTexture& texture = node.mapped();
    // A texture that was never resolved has no contents whose loss could matter to a guest read.
    if (texture.resolveNumber != 0) RememberFreed(texture, "freed unused");
    if (texture.watched) ReleaseUncoveredPages(texture.guestAddress, texture.guestLength);
    total -= BytesWithPackedCopy(texture);
    ++freed.count;
    freed.bytes += TextureBytes(texture.texture);
  }
  if (freed.count != 0) ++generation_;
  return freed;
}

uint64_t ResolvedTextures::MemoryBytes() const {
  uint64_t bytes = 0;
  for (const auto& [key, texture] : textures_) bytes += BytesWithPackedCopy(texture);
  return bytes;
}

bool HasUnitBlockHeight(uint32_t guestFormat) {
  // True for formats stored row by row; one with 4x4 blocks, such as DXT1, gives false.
  return rex::graphics::GetFormatInfo(xenos::TextureFormat{guestFormat}).blockHeight == 1;
}

}  // namespace lumabridge
