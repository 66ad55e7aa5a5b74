#pragma once

#include <Diligent/forward.h>
#include <rex/graphics/texture_cache.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "lumabridge/src/resources/host_format.h"
#include "lumabridge/src/resources/texture_loader.h"
#include "lumabridge/src/resources/texture_log.h"
#include "lumabridge/src/resources/texture_replacements.h"

namespace lumabridge {

class GuestMemory;
class RecordQueue;
class ResolvedTextures;

// The host textures that stand for the guest's. For each draw: RequestTextures, then BindingTexture for the views and
// BindingAt for the swizzles and signs. For the thread that executes commands; destroy it before the guest memory.
class GuestTextures final : public rex::graphics::TextureCache {
 public:
  using Dimension = rex::graphics::xenos::Dimension;
  using TextureKey = rex::graphics::TextureKey;

  // Since the start, except the last two.
  struct Statistics {
    uint64_t loads = 0;
    uint64_t loadBytes = 0;
    uint64_t loadsSkipped = 0;  // The guest's bytes were written, but had not changed.
    uint64_t notCreated = 0;    // No host format or no load pipeline serves the format.
    uint64_t hostTextures = 0;
    uint64_t hostTextureBytes = 0;
  };

  GuestTextures(const rex::graphics::RegisterFile& registers, GuestMemory& guestMemory,
                ResolvedTextures& resolvedTextures, Diligent::IRenderDevice* device, RecordQueue& recordQueue);
  ~GuestTextures() override;

  // Always true: a load pipeline that cannot be made is logged, and costs only the formats that need it.
  bool Initialize();
  // Textures last used in `completedFrame` or before may be freed.
  void BeginFrame(uint64_t frame, uint64_t completedFrame);

  void RequestTextures(uint32_t slotMask) override;
  // The view to bind for a requested slot: a replacement image's, or the texture's. Null when the slot has no texture,
  // or, with `mismatch` set, one of another dimension.
  [[nodiscard]] Diligent::ITextureView* BindingTexture(uint32_t slot, Dimension dimension, bool isSigned,
                                                       bool& mismatch);

  // Changes whenever a slot may have another view.
  [[nodiscard]] uint64_t Epoch() const { return epoch_; }
  [[nodiscard]] const Statistics& GetStatistics() const { return statistics_; }
  [[nodiscard]] const HostFormat& HostFormatFor(const TextureKey& key) const {
    return ChooseHostFormat(key, bcSupported_);
  }

 private:
  class HostTexture;

  uint32_t HostSwizzle(const TextureKey& key) const override { return HostFormatFor(key).swizzle; }
  uint32_t MaxWidthHeight(Dimension dimension) const override;
  uint32_t MaxDepthOrArraySize(Dimension dimension) const override;
  std::unique_ptr<Texture> CreateTexture(const TextureKey& key) override;
  bool HasHostResolveCopy(const Texture& texture, bool loadBase, bool loadMips) override;
  bool LoadTextureDataFromResidentMemoryImpl(Texture& texture, bool loadBase, bool loadMips) override;
  void BumpEpoch(uint32_t /*slotMask*/) override { ++epoch_; }

  [[nodiscard]] Diligent::ITextureView* ReplacementFor(const HostTexture& texture);

  GuestMemory& guestMemory_;
  ResolvedTextures& resolvedTextures_;
  Diligent::IRenderDevice* const device_;
  bool bcSupported_ = false;
  TextureLoader loader_;
  TextureReplacements replacements_;
  std::optional<TextureLog> log_;  // Made at the first load, with the flags of that moment.
  // As last requested. All zero is no texture, which is also what a new binding says.
  std::array<rex::graphics::xenos::TextureFetch, rex::graphics::xenos::kTextureFetchCount> fetches_;
  uint64_t epoch_ = 1;
  Statistics statistics_;
};

}  // namespace lumabridge
