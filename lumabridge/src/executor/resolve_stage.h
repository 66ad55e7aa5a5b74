#pragma once

#include "lumabridge/src/executor/presentation.h"
#include "lumabridge/src/executor/stage.h"
#include "lumabridge/src/executor/view_end.h"

namespace lumabridge::renderer {

// A resolve copies a render target out of EDRAM into a texture, and may clear it afterwards. The resolves at the call
// sites that the profile names also end the main 3D view and deliver the finished scene.
class ResolveStage : Stage {
 public:
  ResolveStage(const Stage& shared, HudLessScene& hudLessScene)
      : Stage(shared), viewEnd_(shared), hudLessScene_(hudLessScene) {}

  void ExecuteResolve(const Command& command);
  void ExecuteEndTiling(const Command& command);

 private:
  struct Source {
    SurfaceDescription surface;
    HostTarget* target = nullptr;
    BlitRect rect;  // In the target's guest pixels.
  };
  struct Destination {
    ResolvedTexture* texture = nullptr;
    uint32_t slice = 0;
    BlitRect rect;  // In guest pixels.
  };

  // Narrows `source` to what it read. No texture when the resolve was skipped.
  [[nodiscard]] Destination CopyToTexture(const Command& command, Source& source);
  [[nodiscard]] ResolvedTexture* TextureFor(const Command& command, const HostTarget& source);
  [[nodiscard]] bool FollowAlias(const Command& command, Source& source);
  [[nodiscard]] BlitOptions OptionsFor(const Command& command, const Source& source) const;
  void PackDepthStencil(const HostTarget& source, const BlitRect& sourceRect, const Destination& destination,
                        const BlitRect& targetRect);
  void FinishScene(const Command& command, const Destination& destination, bool alreadyAntialiased);
  [[nodiscard]] bool WantsAntialiasing(const Command& command);
  void Antialias(ResolvedTexture& scene);
  void KeepHudLessScene(const ResolvedTexture& scene);
  void ResolveClears(const Command& command, const Source& source);

  ViewEnd viewEnd_;
  HudLessScene& hudLessScene_;
  LogQuota endTilingLog_;
  LogQuota dimensionLog_;
  LogQuota colorAliasLog_;
  LogQuota depthAliasLog_;
  LogQuota oneSampleLog_;
};

}  // namespace lumabridge::renderer
