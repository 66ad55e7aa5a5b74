#pragma once

#include <cstdint>

#include "lumabridge/src/capture/command.h"
#include "lumabridge/src/executor/host.h"

namespace lumabridge::renderer {

// The image that the game presents.
struct PresentArgs {
  Diligent::ITextureView* view = nullptr;  // None when no resolve stands at its address.
  Extent size;                             // On the host.
  uint32_t format = 0;                     // The guest's texture format.
  uint32_t swizzle = BlitOptions::kIdentitySwizzle;
};

// Looks a present command's texture up, which counts as a use of it.
[[nodiscard]] PresentArgs FindFrontBuffer(const Command& present, ResolvedTextures& textures);

// The largest rectangle of the picture's shape in the middle of the window.
[[nodiscard]] BlitRect Letterbox(Extent picture, Extent window);

// Fills a window-sized image: the front buffer through the display's gamma ramp, scaled to fit, on black. Returns where
// the picture is. For the thread that has the context.
BlitRect DrawFrontBuffer(Diligent::IDeviceContext* context, PostPasses& post, const PresentArgs& frontBuffer,
                         Diligent::ITextureView* target);

}  // namespace lumabridge::renderer
