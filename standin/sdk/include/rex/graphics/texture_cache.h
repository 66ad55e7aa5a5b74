#pragma once

#include <rex/graphics/registers.h>
#include <rex/graphics/shared_memory.h>
#include <rex/graphics/texture_layout.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace rex::graphics {

/// What tells one guest texture from another: its fetch constant without the way it is sampled.
struct TextureKey : TextureShape {
  uint32_t baseAddress = 0;  ///< Guest physical, like the next; 0 is no texture.
  uint32_t mipAddress = 0;
  xenos::Endian endian = xenos::Endian::None;

  [[nodiscard]] static TextureKey Of(const xenos::TextureFetch& fetch);
  bool operator==(const TextureKey&) const = default;
};

/// Keeps the textures that draws fetch, and knows when their guest memory has changed. The derived class makes the
/// host textures and loads them. For one thread.
class TextureCache {
 public:
  class Texture {
   public:
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    [[nodiscard]] const TextureKey& Key() const { return key_; }
    [[nodiscard]] const TextureLayout& Layout() const { return layout_; }
    [[nodiscard]] uint64_t HostBytes() const { return hostBytes_; }
    /// Whether the part's guest memory was written since its last load began.
    [[nodiscard]] bool BaseOutdated() const { return baseWatch_.Fired(); }
    [[nodiscard]] bool MipsOutdated() const { return layout_.maxLevel > 0 && mipsWatch_.Fired(); }
    void MarkAsUsed();

   protected:
    Texture(TextureCache& cache, const TextureKey& key, uint64_t hostBytes);

   private:
    friend TextureCache;

    TextureCache& cache_;
    const TextureKey key_;
    const TextureLayout layout_;
    const uint64_t hostBytes_;
    SharedMemory::RangeWatch baseWatch_;
    SharedMemory::RangeWatch mipsWatch_;
    std::list<Texture*>::iterator placeByUse_;
    uint64_t lastUsedFrame_;
    std::chrono::steady_clock::time_point lastUsedTime_;
  };

  /// What the last request found at a fetch slot.
  struct Binding {
    Texture* texture = nullptr;
    uint32_t swizzle = xenos::kSwizzleZero;  ///< The fetch constant's, combined with the host format's.
    uint8_t signs = 0;                       ///< As SwizzleSigns gives them.

    bool operator==(const Binding&) const = default;
  };

  virtual ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  /// Binds the textures of the fetch slots in the mask, and loads what is outdated of them.
  virtual void RequestTextures(uint32_t slotMask);
  [[nodiscard]] const Binding& BindingAt(uint32_t slot) const { return bindings_[slot]; }

 protected:
  TextureCache(const RegisterFile& registers, SharedMemory& sharedMemory)
      : registers_(registers), sharedMemory_(sharedMemory) {}

  [[nodiscard]] const RegisterFile& Registers() const { return registers_; }
  /// Makes the next request of the slot read its fetch constant again.
  void MarkBindingStale(uint32_t slot) { bindingsInSync_ &= ~(1u << slot); }

  /// Drops every binding, and frees the textures over the memory limits that no frame after `completedFrame` used.
  void BeginFrame(uint64_t frame, uint64_t completedFrame);
  /// For the derived destructor, whose textures may need it: frees them all without a notice.
  void Shutdown();

  /// The swizzle that puts the host format's components in the guest format's order.
  [[nodiscard]] virtual uint32_t HostSwizzle(const TextureKey& key) const = 0;
  [[nodiscard]] virtual uint32_t MaxWidthHeight(xenos::Dimension dimension) const = 0;
  [[nodiscard]] virtual uint32_t MaxDepthOrArraySize(xenos::Dimension dimension) const = 0;
  /// Null when the host has no such texture; the key is not tried again.
  [[nodiscard]] virtual std::unique_ptr<Texture> CreateTexture(const TextureKey& key) = 0;
  /// While true, the host draws with a copy of its own and nothing is loaded.
  [[nodiscard]] virtual bool HasHostResolveCopy(const Texture& texture, bool loadBase, bool loadMips) = 0;
  /// The shared memory holds the parts' guest bytes. After a failure they stay outdated.
  [[nodiscard]] virtual bool LoadTextureDataFromResidentMemoryImpl(Texture& texture, bool loadBase, bool loadMips) = 0;
  /// The notice that the bindings of the slots in the mask changed.
  virtual void BumpEpoch(uint32_t slotMask) = 0;

 private:
  struct KeyHash {
    size_t operator()(const TextureKey& key) const;
  };

  [[nodiscard]] Binding BindingFor(const xenos::TextureFetch& fetch);
  [[nodiscard]] Texture* FindOrCreate(const TextureKey& key);
  [[nodiscard]] bool FitsHost(const TextureKey& key) const;
  void LoadOutdated(Texture& texture);
  void ResetBindings();
  void FreeOverLimits(uint64_t completedFrame);

  const RegisterFile& registers_;
  SharedMemory& sharedMemory_;
  std::array<Binding, xenos::kTextureFetchCount> bindings_;
  uint32_t bindingsInSync_ = 0;
  uint64_t frame_ = 0;
  std::chrono::steady_clock::time_point frameTime_ = std::chrono::steady_clock::now();
  uint64_t hostBytes_ = 0;
  std::list<Texture*> byUse_;  // Least recently used first.
  std::unordered_map<TextureKey, std::unique_ptr<Texture>, KeyHash> textures_;
};

}  // namespace rex::graphics
