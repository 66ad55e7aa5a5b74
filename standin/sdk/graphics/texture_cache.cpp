/*
 * Keeps host textures for the guest's fetch constants and reloads them when the guest memory
 * behind them changes. RequestTextures turns each slot that is out of sync into a binding, finding
 * or creating its texture by key, and then loads whatever the texture's memory watches report as
 * outdated. All textures share a byte total and a list ordered by last use, which BeginFrame uses
 * to free the oldest ones. Bindings hold plain pointers, so they are dropped before textures are
 * freed.
 */
#include <rex/graphics/texture_cache.h>

#include <bit>
#include <utility>

#include "base/hash_mix.h"

namespace rex::graphics {
namespace {

// Over the soft limit, textures go once they have lain unused for a while; over the hard one, as soon as they may.
constexpr uint64_t kSoftLimitBytes = uint64_t{512} << 20;
constexpr uint64_t kHardLimitBytes = uint64_t{1024} << 20;
constexpr std::chrono::seconds kSoftLimitAge{20};

constexpr uint32_t kPhysicalAddressMask = xenos::kPhysicalMemorySize - 1;

}  // namespace

// Anything but a texture gives an empty key, which BindingFor takes as nothing to bind. The mip
// address is left at 0 without mips, so fetches that differ only in that unused field share one
// texture.
TextureKey TextureKey::Of(const xenos::TextureFetch& fetch) {
  if (fetch.type != xenos::FetchType::Texture) return {};
  const TextureShape shape = TextureShape::Of(fetch);
  return {shape, fetch.BaseAddress() & kPhysicalAddressMask,
          shape.maxLevel > 0 ? fetch.MipAddress() & kPhysicalAddressMask : 0, fetch.endian};
}

// The fields may overlap in the hash; a collision costs time only, because the map still compares
// whole keys.
size_t TextureCache::KeyHash::operator()(const TextureKey& key) const {
  const uint64_t place = (uint64_t{key.baseAddress} << 32) | key.mipAddress | static_cast<uint32_t>(key.format);
  return (place * base::kGoldenRatio64) ^ (key.width << 16) ^ key.height;
}

TextureCache::Texture::Texture(TextureCache& cache, const TextureKey& key, uint64_t hostBytes)
    : cache_(cache),
      key_(key),
      layout_(GetTextureLayout(key)),
      hostBytes_(hostBytes),
      baseWatch_(cache.sharedMemory_, key.baseAddress, layout_.base.dataExtentBytes),
      mipsWatch_(cache.sharedMemory_, key.mipAddress, layout_.mipsTotalExtentBytes),
      placeByUse_(cache.byUse_.insert(cache.byUse_.end(), this)),
      lastUsedFrame_(cache.frame_),
      lastUsedTime_(cache.frameTime_) {
  cache_.hostBytes_ += hostBytes_;
}

TextureCache::Texture::~Texture() {
  cache_.hostBytes_ -= hostBytes_;
  cache_.byUse_.erase(placeByUse_);
}

void TextureCache::Texture::MarkAsUsed() {
  // The first use in a frame moves the texture to the end of the list and later ones change
  // nothing, so the list stays sorted by last used frame. The splice keeps `placeByUse_` valid for
  // the destructor.
  if (std::exchange(lastUsedFrame_, cache_.frame_) == cache_.frame_) return;
  lastUsedTime_ = cache_.frameTime_;
  cache_.byUse_.splice(cache_.byUse_.end(), cache_.byUse_, placeByUse_);
}

TextureCache::~TextureCache() = default;

// Textures reach into the use list and the byte total as they are destroyed, so both must still
// exist when the map is cleared.
void TextureCache::Shutdown() {
  bindings_ = {};
  bindingsInSync_ = 0;
  textures_.clear();
}

void TextureCache::RequestTextures(uint32_t slotMask) {
  uint32_t changed = 0;
  for (uint32_t slots = slotMask; slots != 0; slots &= slots - 1) {
    const auto slot = static_cast<uint32_t>(std::countr_zero(slots));
    Binding& binding = bindings_[slot];
    if ((bindingsInSync_ & (1u << slot)) == 0) {
      const Binding current = BindingFor(registers_.TextureFetch(slot));
      if (std::exchange(binding, current) != current) changed |= 1u << slot;
    }
    // Checked for slots in sync too, since memory can change while the fetch constant stays the
    // same.
    if (binding.texture) LoadOutdated(*binding.texture);
  }
  bindingsInSync_ |= slotMask;
  if (changed != 0) BumpEpoch(changed);
}

TextureCache::Binding TextureCache::BindingFor(const xenos::TextureFetch& fetch) {
  const TextureKey key = TextureKey::Of(fetch);
  Texture* texture = key.baseAddress != 0 ? FindOrCreate(key) : nullptr;
  if (!texture) return {};
  texture->MarkAsUsed();
  // Swizzle and signs belong to the binding and not to the key, so fetches that differ only in
  // these share a texture but still count as a changed binding.
  return {texture, GuestToHostSwizzle(fetch.swizzle, HostSwizzle(key)), SwizzleSigns(fetch)};
}

TextureCache::Texture* TextureCache::FindOrCreate(const TextureKey& key) {
  // A key that doesn't fit keeps an empty entry, so it is judged once and later lookups return
  // null at once.
  const auto [entry, added] = textures_.try_emplace(key);
  if (added && FitsHost(key)) entry->second = CreateTexture(key);
  return entry->second.get();
}

// The extent saturates instead of wrapping, so a huge shape can't pass for a small one.
bool TextureCache::FitsHost(const TextureKey& key) const {
  // A stray fetch constant can describe gigabytes, which no guest memory backs.
  return std::max(key.width, key.height) <= MaxWidthHeight(key.dimension) &&
         key.depthOrArraySize <= MaxDepthOrArraySize(key.dimension) &&
         GetTextureLayout(key).base.dataExtentBytes <= xenos::kPhysicalMemorySize;
}

void TextureCache::LoadOutdated(Texture& texture) {
  const bool base = texture.BaseOutdated();
  const bool mips = texture.MipsOutdated();
  // Under a resolve the texture stays outdated, so that it is loaded when the resolve is gone.
  if ((!base && !mips) || HasHostResolveCopy(texture, base, mips)) return;

  const auto bringUp = [this](SharedMemory::RangeWatch& watch) {
    watch.Reset();  // First, so that a write during the load fires it again.
    return sharedMemory_.RequestRange(watch.Start(), watch.Length());
  };
  if ((!base || bringUp(texture.baseWatch_)) && (!mips || bringUp(texture.mipsWatch_)) &&
      LoadTextureDataFromResidentMemoryImpl(texture, base, mips)) {
    return;
  }
  // The watches may have been reset already; firing them keeps the texture outdated, so the next
  // request tries again.
  if (base) texture.baseWatch_.Fire();
  if (mips) texture.mipsWatch_.Fire();
}

void TextureCache::BeginFrame(uint64_t frame, uint64_t completedFrame) {
  frame_ = frame;
  frameTime_ = std::chrono::steady_clock::now();
  // Must precede the freeing, which could otherwise leave a binding pointing at a destroyed
  // texture. It also makes each requested slot go through BindingFor again, which marks its
  // texture as used in this frame.
  ResetBindings();
  FreeOverLimits(completedFrame);
}

void TextureCache::ResetBindings() {
  uint32_t changed = 0;
  for (uint32_t slot = 0; slot < bindings_.size(); ++slot) {
    if (std::exchange(bindings_[slot], {}).texture) changed |= 1u << slot;
  }
  bindingsInSync_ = 0;
  if (changed != 0) BumpEpoch(changed);
}

void TextureCache::FreeOverLimits(uint64_t completedFrame) {
  while (hostBytes_ > kSoftLimitBytes) {
    const Texture& oldest = *byUse_.front();
    // The GPU may still be using a texture from an unfinished frame. Those behind it in the list
    // were used no earlier, so the search ends here.
    if (oldest.lastUsedFrame_ > completedFrame) break;
    // At 600 MiB a texture unused for 5 seconds stays and one unused for 25 seconds goes; at 1100
    // MiB age no longer counts.
    if (hostBytes_ <= kHardLimitBytes && frameTime_ - oldest.lastUsedTime_ < kSoftLimitAge) break;
    textures_.erase(textures_.find(oldest.key_));
  }
}

}  // namespace rex::graphics
