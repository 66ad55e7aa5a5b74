#pragma once

#include <rex/system/graphics_system.h>

#include <optional>

#include "lumabridge/src/post/blitter.h"

namespace lumabridge {

// Passes the front buffer through the gamma ramp that the game has set, as the console does on the way to the screen.
// `format` is the front buffer's guest texture format, and `swizzle` is as in BlitOptions.
class DisplayGamma {
 public:
  // False when the ramp can't be had; the other two then decline for good.
  bool Initialize(Diligent::IRenderDevice* device, rex::system::IGraphicsSystem* graphics);

  // The result's shader view, valid until the next call; null when it declines.
  [[nodiscard]] Diligent::ITextureView* Apply(Diligent::IDeviceContext* context, Blitter& blitter,
                                              Diligent::ITextureView* frontBuffer, uint32_t width, uint32_t height,
                                              uint32_t format, uint32_t swizzle);
  // The same pixels, straight into a window image of the front buffer's size.
  [[nodiscard]] bool ApplyToWindow(Diligent::IDeviceContext* context, Blitter& blitter,
                                   Diligent::ITextureView* frontBuffer, uint32_t width, uint32_t height,
                                   uint32_t format, uint32_t swizzle, Diligent::ITextureView* window);

 private:
  void Update(Diligent::IDeviceContext* context);
  BlitOptions RampOptions(uint32_t format, uint32_t width, uint32_t height, uint32_t swizzle);

  Diligent::IRenderDevice* device_ = nullptr;
  rex::system::IGraphicsSystem* graphics_ = nullptr;  // None when the ramp can't be had.
  std::optional<rex::system::GammaRamp> ramp_;        // What the ramp texture holds.
  std::optional<uint32_t> loggedFormat_;
  Diligent::RefCntAutoPtr<Diligent::ITexture> rampTexture_;
  Diligent::RefCntAutoPtr<Diligent::ITexture> output_;
};

}  // namespace lumabridge
