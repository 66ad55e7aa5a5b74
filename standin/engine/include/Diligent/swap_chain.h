#pragma once

#include <Diligent/object.h>
#include <Diligent/texture_format.h>

namespace Diligent {

// Colour only. A swap chain's own description holds what the window gave it, often the blue-first format.
struct SwapChainDesc {
  uint32_t Width = 0;  // 0: the window's.
  uint32_t Height = 0;
  TEXTURE_FORMAT ColorBufferFormat = TEX_FORMAT_RGBA8_UNORM;
  uint32_t BufferCount = 2;
};

// Present and Resize use the context that the swap chain was made with, and unbind its render targets.
class ISwapChain : public IObject {
 public:
  virtual const SwapChainDesc& GetDesc() const = 0;
  // Valid until the next Present or Resize. Never null: while the window shows nothing, it is an image off screen.
  virtual ITextureView* GetCurrentBackBufferRTV() = 0;
  // Also flushes, finishes the frame and releases stale resources. An interval above 0 waits for the display.
  virtual void Present(uint32_t syncInterval) = 0;
  virtual void Resize(uint32_t width, uint32_t height) = 0;
};

}  // namespace Diligent
