#pragma once

#include <cstdint>

#include "lumabridge/src/log_quota.h"
#include "lumabridge/src/post/temporal/fidelity_fx.h"

namespace lumabridge {

// AMD FSR 3.1's upscaling (D116). For the thread that has the immediate context.
class Fsr {
 public:
  struct Request {
    Diligent::ITexture* color = nullptr;
    ViewInputs view;
    Diligent::ITexture* output = nullptr;  // Written as unordered access.
    bool depthInverted = false;
  };

  [[nodiscard]] bool Load(Diligent::IRenderDevice* device) { return session_.Load(device); }
  // Records straight into the context's command buffer. Logs why it fails.
  [[nodiscard]] bool Dispatch(Diligent::IDeviceContext* context, const Request& request);

  // Quality runs from 0, the output's size, to 4.
  [[nodiscard]] static ffx::Size RenderSize(ffx::Size output, int32_t quality);
  [[nodiscard]] static uint32_t JitterPhaseCount(uint32_t renderWidth, uint32_t outputWidth);

 private:
  // What a context is made for.
  struct Shape {
    ffx::Size render;
    ffx::Size output;
    uint32_t flags = 0;

    bool operator==(const Shape&) const = default;
  };

  [[nodiscard]] bool CreateContext(const Shape& shape);

  FfxSession session_{FfxSession::User::kUpscaling};
  Shape shape_;
  FfxFrameClock clock_;
  LogQuota versionLog_;
};

}  // namespace lumabridge
