#pragma once

#include <Diligent/texture.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

#include "lumabridge/src/resources/scale.h"
#include "lumabridge/src/resources/surface_description.h"

namespace lumabridge {

// The host texture that stands for one EDRAM layout. It does not move until RenderTargets frees it.
struct HostTarget {
  Diligent::RefCntAutoPtr<Diligent::ITexture> texture;
  Diligent::ITextureView* targetView = nullptr;  // The render-target view, or the depth-stencil view.
  Diligent::ITextureView* shaderView = nullptr;
  Diligent::RefCntAutoPtr<Diligent::ITextureView> stencilView;  // Depth targets only.
  uint32_t width = 0;                                           // Host pixels.
  uint32_t height = 0;
  uint32_t samples = 1;  // Guest MSAA is drawn single-sampled.
  uint32_t guestWidth = 0;
  uint32_t guestHeight = 0;
  Diligent::TEXTURE_FORMAT format = Diligent::TEX_FORMAT_UNKNOWN;
  bool depth = false;
  bool floatDepth = false;  // The guest's depth format is float24.
  TargetKind kind = TargetKind::Main;
  Scale scale;
  uint64_t lastUsed = 0;  // In frames of RenderTargets.

  // Kept by the executor.
  uint64_t writeStamp = 0;  // Orders the writes to all targets; 0 before the first.
  uint32_t lastFrameDrawn = 0;
  uint32_t framesInRow = 0;
  uint32_t resolveRead = 0;  // Guest address of the resolved texture that the last draw sampled, or 0.
  uint64_t resolveReadNumber = 0;
};

// A draw's four colour targets, then its depth target; null where absent.
inline constexpr size_t kColorTargetCount = 4;
inline constexpr size_t kDepthTargetSlot = 4;
using DrawTargets = std::array<HostTarget*, kColorTargetCount + 1>;

struct FreedTextures {
  uint32_t count = 0;
  uint64_t bytes = 0;
};

// Both texture stores look for something to free at every so many frame ends.
inline constexpr uint64_t kFreeingPeriod = 600;

// Gives every EDRAM layout that the game draws into a host texture. Only for the thread that executes commands.
class RenderTargets {
 public:
  // The target behind an MSAA surface, with how many of its pixels stand for one of the surface's.
  struct Alias {
    HostTarget* target = nullptr;
    uint32_t horizontal = 1;
    uint32_t vertical = 1;
  };

  void Initialize(Diligent::IRenderDevice* device, const TargetScales& scales);

  // Creates the target when it is new. Null for an absent surface and for one that cannot be made (logged once).
  [[nodiscard]] HostTarget* Get(const SurfaceDescription& surface, TargetKind kind);
  // Neither creates the target nor counts as a use of it.
  [[nodiscard]] HostTarget* Find(const SurfaceDescription& surface, TargetKind kind);
  // The newest single-sampled target that covers the same EDRAM as an MSAA surface (D95, D112).
  [[nodiscard]] Alias FindForResolve(const SurfaceDescription& surface);
  // The newest k_8_8_8_8 target written after `stamp` at a depth surface's base and pitch (D113).
  [[nodiscard]] HostTarget* FindColorAtBase(const SurfaceDescription& depthSurface, TargetKind kind, uint64_t stamp);

  // Ends a frame. At every kFreeingPeriod-th call it frees the targets unused for more than `age` frames.
  FreedTextures FreeUnused(uint64_t age);

  [[nodiscard]] size_t Count() const { return targets_.size(); }
  [[nodiscard]] uint64_t MemoryBytes() const;

 private:
  struct Key {
    TargetKey surface;
    TargetKind kind = TargetKind::Main;

    auto operator<=>(const Key&) const = default;
  };
  struct RecentEntry {
    Key key;
    HostTarget* target = nullptr;
  };

  [[nodiscard]] bool Create(HostTarget& target, const Key& key) const;
  template <typename Predicate>
  [[nodiscard]] HostTarget* FindNewest(TargetKey layout, Predicate accepts);

  Diligent::IRenderDevice* device_ = nullptr;
  bool hasD24S8_ = true;
  TargetScales scales_;
  std::map<Key, HostTarget> targets_;  // An entry without a texture remembers a failure.
  std::array<RecentEntry, 4> recent_{};
  size_t nextRecent_ = 0;
  uint64_t frame_ = 0;
};

// The host format of a guest colour target format; TEX_FORMAT_UNKNOWN when there is none.
[[nodiscard]] Diligent::TEXTURE_FORMAT HostColorTargetFormat(uint32_t guestFormat);
[[nodiscard]] Diligent::TEXTURE_FORMAT HostDepthTargetFormat(uint32_t guestFormat, bool deviceHasD24S8);

// Whether D24_UNORM_S8_UINT can be both drawn into and sampled.
[[nodiscard]] bool DeviceHasD24S8(Diligent::IRenderDevice* device);

// The bytes of all levels, slices and samples of a texture; 0 for none.
[[nodiscard]] uint64_t TextureBytes(Diligent::ITexture* texture);

}  // namespace lumabridge
