#pragma once

#include <Diligent/texture.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lumabridge/src/log_quota.h"
#include "lumabridge/src/resources/render_targets.h"
#include "lumabridge/src/resources/scale.h"

namespace lumabridge {

class GuestMemory;

// The destination of a resolve. Lookups rely on the address being the first field.
struct ResolvedTextureKey {
  uint32_t address = 0;  // Guest physical, page-aligned.
  uint32_t format = 0;   // The guest's texture format.
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t slices = 1;
  bool cube = false;
  TargetKind kind = TargetKind::Main;

  auto operator<=>(const ResolvedTextureKey&) const = default;
};

// The host texture that holds what a resolve would have written to guest memory. It does not move until it is freed.
struct ResolvedTexture {
  // A render-target view of one slice or cube face; null when there is no such slice.
  [[nodiscard]] Diligent::ITextureView* SliceView(uint32_t slice);
  // The same for the copy that holds depth and stencil as the guest's four bytes, which is made on first use.
  [[nodiscard]] Diligent::ITextureView* PackedView(Diligent::IRenderDevice* device, uint32_t slice);

  Diligent::RefCntAutoPtr<Diligent::ITexture> texture;
  Diligent::ITextureView* shaderView = nullptr;               // A 2D array or a cube, as guest shaders sample it.
  Diligent::RefCntAutoPtr<Diligent::ITextureView> plainView;  // Slice 0 as a 2D texture; none for a cube.
  uint32_t width = 0;                                         // Host pixels.
  uint32_t height = 0;
  uint32_t slices = 1;
  uint32_t guestWidth = 0;
  uint32_t guestHeight = 0;
  uint32_t guestFormat = 0;
  Scale scale;
  TargetKind kind = TargetKind::Main;
  Diligent::TEXTURE_FORMAT format = Diligent::TEX_FORMAT_UNKNOWN;
  bool cube = false;

  uint32_t guestAddress = 0;
  uint32_t guestLength = 0;
  bool invalidated = false;  // The guest memory changed since the resolve.
  bool watched = false;
  uint64_t resolveNumber = 0;
  uint64_t lastUsed = 0;  // In frames of ResolvedTextures, like lastResolve.
  uint64_t lastResolve = 0;
  uint64_t guestHash = 0;

  bool packedWanted = false;  // A draw sampled this depth resolve as k_8_8_8_8.
  bool packedMade = false;
  Diligent::RefCntAutoPtr<Diligent::ITexture> packedTexture;
  Diligent::ITextureView* packedShaderView = nullptr;

 private:
  std::vector<Diligent::RefCntAutoPtr<Diligent::ITextureView>> sliceViews_;
  std::vector<Diligent::RefCntAutoPtr<Diligent::ITextureView>> packedSliceViews_;
};

// Keeps resolves on the GPU for as long as the game leaves their guest memory alone. Everything but the invalidation
// callback is for the thread that executes commands.
class ResolvedTextures {
 public:
  struct Statistics {
    uint32_t invalidated = 0;
    uint32_t kept = 0;        // Reprotected or reallocated with the same bytes.
    uint32_t guestReads = 0;  // Fetches of guest memory where a resolve used to stand.
  };

  ResolvedTextures() = default;
  ResolvedTextures(const ResolvedTextures&) = delete;
  ResolvedTextures& operator=(const ResolvedTextures&) = delete;
  ~ResolvedTextures();

  void Initialize(Diligent::IRenderDevice* device, const TargetScales& scales);
  // Attaches the mirror that watches the resolves' pages. Detach it with null before it is destroyed.
  void SetGuestMemory(GuestMemory* memory);

  // The runtime's callback for changed guest physical memory, on any thread; `exact` is false for a write by the CPU.
  static std::pair<uint32_t, uint32_t> OnPhysicalMemoryInvalidated(void* context, uint32_t first, uint32_t length,
                                                                   bool exact);
  // Gives up the resolves whose guest memory changed. Every lookup below does this first.
  void ApplyInvalidations() {
    if (pending_.load(std::memory_order_acquire)) ApplyPendingInvalidations();
  }

  // The texture to resolve into; null for a format without a host format (logged once) or when it cannot be made.
  [[nodiscard]] ResolvedTexture* GetOrCreate(ResolvedTextureKey key);
  // Makes `texture` the newest resolve at its address and watches the `guestLength` bytes that it stands for.
  void NoteResolve(ResolvedTexture& texture, uint32_t guestLength);

  // The newest resolve at a guest address, which is also its id; null when that one was invalidated.
  [[nodiscard]] ResolvedTexture* FindById(uint32_t address) { return FindNewest(address, std::nullopt); }
  [[nodiscard]] ResolvedTexture* FindAt(uint32_t address, bool cube) { return FindNewest(address, cube); }
  void MarkUsed(ResolvedTexture& texture) const { texture.lastUsed = frame_; }
  // A draw fetches guest memory at an address where no live resolve stands.
  void NoteGuestRead(uint32_t address);

  // As much of a range as lies in guest physical memory, unwatched; empty while no mirror is attached.
  [[nodiscard]] std::span<uint8_t> GuestBytes(uint32_t address, uint32_t length) const;
  // The hash of the guest bytes that the resolve stands for; 0 when there are none.
  [[nodiscard]] uint64_t HashGuestData(const ResolvedTexture& texture) const;

  // Ends a frame. At every kFreeingPeriod-th call it frees textures unused for more than `age` frames: the invalidated
  // ones, then the oldest live ones while the total exceeds `budgetBytes` (D96).
  FreedTextures FreeUnused(uint64_t age, uint64_t budgetBytes);

  // Changes whenever a lookup may answer differently.
  [[nodiscard]] uint64_t Generation() const { return generation_; }
  [[nodiscard]] size_t Count() const { return textures_.size(); }
  [[nodiscard]] uint64_t MemoryBytes() const;
  [[nodiscard]] Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  static constexpr uint32_t kLinesOfAKind = 32;

  struct PendingRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool writtenByCpu = false;
  };
  // What stood at an address, to explain a later fetch of it.
  struct FreedResolve {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t guestFormat = 0;
    uint64_t lastResolve = 0;
    uint64_t when = 0;
    const char* reason = "";
    bool logged = false;
  };

  void Create(ResolvedTexture& texture, const ResolvedTextureKey& key) const;
  [[nodiscard]] ResolvedTexture* FindNewest(uint32_t address, std::optional<bool> cube);
  void ApplyPendingInvalidations();
  void Keep(ResolvedTexture& texture, const PendingRange& range);
  void Invalidate(ResolvedTexture& texture, const PendingRange& range);
  void RememberFreed(const ResolvedTexture& texture, const char* reason);
  void ReleaseUncoveredPages(uint32_t address, uint32_t length);

  Diligent::IRenderDevice* device_ = nullptr;
  TargetScales scales_;
  std::map<ResolvedTextureKey, ResolvedTexture> textures_;  // An entry without a texture remembers a failure.
  std::map<uint32_t, FreedResolve> freed_;
  uint64_t resolveCounter_ = 0;
  uint64_t generation_ = 0;
  uint64_t frame_ = 0;

  GuestMemory* guestMemory_ = nullptr;
  void* callbackHandle_ = nullptr;
  std::mutex pendingMutex_;
  std::vector<PendingRange> pendingRanges_;
  std::atomic<bool> pending_ = false;
  std::vector<PendingRange> takenRanges_;

  Statistics statistics_;
  LogQuota invalidationLogs_{kLinesOfAKind};
  LogQuota keptLogs_{kLinesOfAKind};
  LogQuota guestReadLogs_{kLinesOfAKind};
};

// False for the block-compressed guest texture formats, which no resolve can have written.
[[nodiscard]] bool HasUnitBlockHeight(uint32_t guestFormat);

}  // namespace lumabridge
