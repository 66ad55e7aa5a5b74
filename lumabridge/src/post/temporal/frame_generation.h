#pragma once

#include <cstdint>
#include <utility>

#include "lumabridge/src/log_quota.h"
#include "lumabridge/src/post/temporal/fidelity_fx.h"

namespace lumabridge {

// AMD FSR 3.1's frame interpolation: one generated frame between each two of the game's (D123). A frame takes Prepare,
// if it had a view, then Generate and EndFrame. They record straight into the immediate context's command buffer.
class FrameGeneration {
 public:
  struct Statistics {
    uint32_t generated = 0;
    uint32_t framesWithout = 0;
  };

  [[nodiscard]] bool Load(Diligent::IRenderDevice* device);

  void Prepare(Diligent::IDeviceContext* context, const ViewInputs& view, ffx::Size display);
  // The frame to present before `presented`, or null. `hudLess`, which may be null, is `presented` without the HUD, and
  // `picture` is where the game's picture lies in both.
  [[nodiscard]] Diligent::ITextureView* Generate(Diligent::IDeviceContext* context, Diligent::ITexture* presented,
                                                 Diligent::ITexture* hudLess, const ffx::Rectangle& picture);
  void EndFrame();

  [[nodiscard]] Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  [[nodiscard]] bool CreateContext(ffx::Size display, ffx::Size render);
  [[nodiscard]] bool EnsureGeneratedFrame();

  FfxSession session_{FfxSession::User::kFrameGeneration};
  Diligent::IRenderDevice* device_ = nullptr;
  ffx::Size display_;
  ffx::Size render_;
  FfxFrameClock clock_;
  Diligent::RefCntAutoPtr<Diligent::ITexture> generatedFrame_;

  uint64_t frameId_ = 0;
  bool prepared_ = false;
  bool resetWanted_ = false;
  bool hasLastFrame_ = false;  // The library saw the game's previous frame, and so has two to interpolate.
  Statistics statistics_;

  LogQuota versionLog_;
  LogQuota prepareFailureLog_;
  LogQuota dispatchFailureLog_;
};

}  // namespace lumabridge
