/*
 * Stands in for the guest's textures with Diligent ones and hands draws the views to bind.
 * RequestTextures compares the fetch constants with those last seen and marks the changed slots
 * stale before the base cache brings its bindings up to date, with CreateTexture and the load
 * override as its hooks. BindingTexture then picks a view for a slot. The hashes kept in each
 * HostTexture link these steps: they let a load skip bytes that did not change, and the base's
 * hash finds a replacement image.
 */
#include "lumabridge/src/resources/guest_textures.h"

#include <Diligent/render_device.h>
#include <rex/logging.h>

#include <bit>
#include <string>

#include "lumabridge/src/resources/guest_memory.h"
#include "lumabridge/src/resources/resolved_textures.h"
#include "lumabridge/src/resources/texture_hash.h"

namespace lumabridge {

using namespace Diligent;
namespace xenos = rex::graphics::xenos;

namespace {

// One-dimensional and plain textures are arrays too, as translated shaders sample them.
RESOURCE_DIMENSION HostDimension(xenos::Dimension dimension) {
  switch (dimension) {
    case xenos::Dimension::k3D: return RESOURCE_DIM_TEX_3D;
    case xenos::Dimension::Cube: return RESOURCE_DIM_TEX_CUBE;
    default: return RESOURCE_DIM_TEX_2D_ARRAY;
  }
}

uint64_t HostSize(const TextureDesc& desc) {
  uint64_t bytes = 0;
  // Sums the mip chain of one slice, then multiplies by the slices. An RGBA8 cube of 4x4 with
  // three levels takes 64 + 16 + 4 = 84 bytes a face, so 504 in all.
  for (uint32_t level = 0; level < desc.MipLevels; ++level) bytes += GetMipLevelProperties(desc, level).MipSize;
  return bytes * desc.ArraySize;
}

}  // namespace

// A cache entry with its GPU texture, its views and the hashes of what was converted into it. It
// writes to the owner's statistics when it is made and when it is destroyed, so it must not
// outlive them.
class GuestTextures::HostTexture final : public Texture {
 public:
  HostTexture(GuestTextures& owner, const TextureKey& key, ITexture* made, TEXTURE_FORMAT signedFormat)
      : Texture(owner, key, HostSize(made->GetDesc())),
        texture(made),
        view(made->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE)),
        statistics_(owner.statistics_) {
    // Formats without a signed form leave signedView null, and BindingTexture then falls back to
    // the ordinary view.
    if (signedFormat != TEX_FORMAT_UNKNOWN) texture->CreateView({.Format = signedFormat}, &signedView);
    ++statistics_.hostTextures;
    statistics_.hostTextureBytes += HostBytes();
  }

  // Takes back what the constructor added, so these two counters tell what exists now, not a total
  // since the start.
  ~HostTexture() override {
    --statistics_.hostTextures;
    statistics_.hostTextureBytes -= HostBytes();
  }

  uint64_t HashMips(const GuestMemory& memory) {
    // Found at the first hash and reused after that, which relies on the key and layout staying as
    // they were. The optional tells "not looked for yet" from a list that is empty.
    if (!mipRanges_) mipRanges_ = FindMipRanges(Key(), Layout());
    return HashRanges(memory.GuestBytes(Key().mipAddress), *mipRanges_);
  }

  const RefCntAutoPtr<ITexture> texture;
  // Not counted: the texture owns its default view, so this pointer is good for as long as
  // `texture` is held.
  ITextureView* const view;
  RefCntAutoPtr<ITextureView> signedView;
  // Of the guest bytes that the texture was converted from. The base's hash also names replacements and dumps.
  std::optional<uint64_t> baseHash;
  // Empty means that the converted bytes are not known. An empty hash differs from any computed
  // one, so the next load of the mips converts them.
  std::optional<uint64_t> mipHash;

 private:
  Statistics& statistics_;
  std::optional<std::vector<ByteRange>> mipRanges_;
};

GuestTextures::GuestTextures(const rex::graphics::RegisterFile& registers, GuestMemory& guestMemory,
                             ResolvedTextures& resolvedTextures, IRenderDevice* device, RecordQueue& recordQueue)
    : TextureCache(registers, guestMemory),
      guestMemory_(guestMemory),
      resolvedTextures_(resolvedTextures),
      device_(device),
      loader_(guestMemory, device, recordQueue) {}

// Called here because the members, statistics_ among them, are still alive. By the time the base
// class is destroyed they are gone, and a HostTexture destroyed then would count itself out of a
// dead object.
GuestTextures::~GuestTextures() { Shutdown(); }

bool GuestTextures::Initialize() {
  // Has to be settled before the first texture is made. CreateTexture and the load both ask
  // HostFormatFor, and a change in between would have the loader convert to another format than
  // the texture has.
  bcSupported_ = device_->GetDeviceInfo().Features.TextureCompressionBC == DEVICE_FEATURE_STATE_ENABLED;
  if (!bcSupported_) rex::LogWarning("[lumabridge] no BC texture formats: compressed textures are decompressed");
  loader_.Initialize();
  replacements_.Initialize(device_);
  return true;
}

void GuestTextures::BeginFrame(uint64_t frame, uint64_t completedFrame) {
  TextureCache::BeginFrame(frame, completedFrame);
  // The base may just have freed textures and the replacements may change, so views remembered
  // under the former epoch must be asked for again.
  ++epoch_;
  replacements_.BeginFrame();
}

void GuestTextures::RequestTextures(uint32_t slotMask) {
  // Nothing tells the cache when a fetch constant is written, so the changed ones are found here.
  for (uint32_t slots = slotMask; slots != 0; slots &= slots - 1) {
    // Takes the lowest set bit, which the loop's step then clears: a mask of 0b1010 visits slot 1,
    // then slot 3.
    const auto slot = static_cast<uint32_t>(std::countr_zero(slots));
    const xenos::TextureFetch fetch = Registers().TextureFetch(slot);
    // Stores the new constant and compares the former one in a single step. Slots outside the mask
    // are not looked at, so their changes are found when they are next requested.
    if (std::exchange(fetches_[slot], fetch) != fetch) MarkBindingStale(slot);
  }
  // Must live until the base call returns: pages that are requested meanwhile count as holding a
  // texture and stay watched.
  const GuestMemory::TextureRequest request(guestMemory_);
  TextureCache::RequestTextures(slotMask);
}

ITextureView* GuestTextures::BindingTexture(uint32_t slot, Dimension dimension, bool isSigned, bool& mismatch) {
  auto* texture = static_cast<HostTexture*>(BindingAt(slot).texture);
  // Compares host dimensions, not guest ones. A one-dimensional texture therefore fits a shader
  // that samples a plain 2D one, as both are 2D arrays, while a cube does not.
  mismatch = texture && HostDimension(texture->Key().dimension) != HostDimension(dimension);
  if (!texture || mismatch) return nullptr;

  texture->MarkAsUsed();
  // Signed reads never get a replacement image. Either choice may be null, and the texture's own
  // unsigned view then serves.
  ITextureView* preferred = isSigned ? texture->signedView.RawPtr() : ReplacementFor(*texture);
  return preferred ? preferred : texture->view;
}

ITextureView* GuestTextures::ReplacementFor(const HostTexture& texture) {
  const TextureKey& key = texture.Key();
  // The caller applies the guest format's swizzle to whatever view it gets, so a replacement fits
  // only where that swizzle changes nothing. With the BGRA of k_2_10_10_10, an image's red and
  // blue would be swapped. Without a known base hash there is nothing to look up.
  const bool likeAnImage =
      key.dimension == Dimension::k2D && key.depthOrArraySize == 1 && HostSwizzle(key) == xenos::kSwizzleIdentity;
  return likeAnImage && texture.baseHash ? replacements_.Find(*texture.baseHash) : nullptr;
}

uint32_t GuestTextures::MaxWidthHeight(Dimension dimension) const { return dimension == Dimension::k3D ? 2048 : 16384; }

uint32_t GuestTextures::MaxDepthOrArraySize(Dimension dimension) const {
  return dimension == Dimension::Cube ? xenos::kCubeFaces : 2048;
}

// Returns null both when the loader cannot serve the format and when the device fails to make the
// texture, but only the first counts as notCreated. The new texture has no contents until a load
// fills it.
std::unique_ptr<GuestTextures::Texture> GuestTextures::CreateTexture(const TextureKey& key) {
  const HostFormat& host = HostFormatFor(key);
  if (!loader_.CanLoad(host)) {
    ++statistics_.notCreated;
    return nullptr;
  }

  const std::string name =
      fmt::format("Lumabridge texture {} format {}", key.baseAddress, static_cast<uint32_t>(key.format));
  const TextureDesc desc{.Name = name.c_str(),
                         .Type = HostDimension(key.dimension),
                         .Width = key.width,
                         .Height = key.height,
                         .Depth = key.Depth(),
                         .ArraySize = key.ArraySize(),
                         .Format = host.signedFormat != TEX_FORMAT_UNKNOWN ? host.typelessFormat : host.format,
                         .MipLevels = key.maxLevel + 1,
                         .BindFlags = BIND_SHADER_RESOURCE};
  RefCntAutoPtr<ITexture> texture;
  device_->CreateTexture(desc, nullptr, &texture);
  if (!texture) {
    rex::LogError("[lumabridge] could not create {} ({}x{}x{}, {} mips)", name, key.width, key.height,
                  key.depthOrArraySize, desc.MipLevels);
    return nullptr;
  }
  return std::make_unique<HostTexture>(*this, key, texture, host.signedFormat);
}

// Only the base can come from a resolve, which is looked up by the texture's base address. A load
// of the mips alone gets false.
bool GuestTextures::HasHostResolveCopy(const Texture& texture, bool loadBase, bool /*loadMips*/) {
  return loadBase && HasUnitBlockHeight(static_cast<uint32_t>(texture.Key().format)) &&
         resolvedTextures_.FindById(texture.Key().baseAddress) != nullptr;
}

// Converts only the requested parts whose bytes differ from those last converted. False means that
// a part lies outside guest memory or that the loader failed; the stored hashes are then left as
// they were.
bool GuestTextures::LoadTextureDataFromResidentMemoryImpl(Texture& outdated, bool loadBase, bool loadMips) {
  auto& texture = static_cast<HostTexture&>(outdated);
  const TextureKey& key = texture.Key();
  const rex::graphics::TextureLayout& layout = texture.Layout();
  // Both bounds are checked before any hashing, since the hashes read guest memory directly over
  // these extents.
  if (loadBase && !GuestMemory::Contains(key.baseAddress, layout.base.dataExtentBytes)) return false;
  if (loadMips && !GuestMemory::Contains(key.mipAddress, layout.mipsTotalExtentBytes)) return false;

  const uint8_t* baseBytes = guestMemory_.GuestBytes(key.baseAddress);
  // A part that is not requested takes its stored hash, so it compares as unchanged below. If both
  // are requested and only the base was rewritten, `changed` is {true, false} and the mips are not
  // converted again.
  const auto baseHash = loadBase ? HashGuestBytes({baseBytes, layout.base.dataExtentBytes}) : texture.baseHash;
  const auto mipHash = loadMips ? texture.HashMips(guestMemory_) : texture.mipHash;
  const TextureParts changed{.base = baseHash != texture.baseHash, .mips = mipHash != texture.mipHash};
  if (!changed.base && !changed.mips) {
    ++statistics_.loadsSkipped;
    return true;
  }
  if (changed.base) {
    if (!log_) log_.emplace();
    // The hash has a value here: the base can only count as changed when loadBase had it computed.
    log_->LogAndDumpTexture(key, layout, baseBytes, *baseHash);
  }

  const std::optional<uint64_t> bytes = loader_.LoadLevels(texture.texture, key, layout, HostFormatFor(key), changed);
  if (!bytes) return false;
  if (*bytes != 0) ++statistics_.loads;  // Nothing to convert, as of the mips of a texture without any, is no load.
  statistics_.loadBytes += *bytes;
  // After a write since the mirror was filled, a hash may be of newer bytes than were converted. Keeping it would make
  // the next load skip them.
  if (changed.base) texture.baseHash = texture.BaseOutdated() ? std::nullopt : baseHash;
  if (changed.mips) texture.mipHash = texture.MipsOutdated() ? std::nullopt : mipHash;
  return true;
}

}  // namespace lumabridge
