/*
 * Finds the image that a present command names and draws it into a window-sized target.
 * FindFrontBuffer does the lookup, and its result is plain data that DrawFrontBuffer can use later
 * without the texture store. DrawFrontBuffer first tries to write the gamma-corrected image
 * straight to the target; otherwise it clears the target to black and scales the picture into the
 * rectangle from Letterbox.
 */
#include "lumabridge/src/executor/front_buffer.h"

#include <Diligent/device_context.h>

#include <algorithm>

#include "lumabridge/src/executor/command_fields.h"
#include "lumabridge/src/executor/guest_rect.h"
#include "lumabridge/src/flags.h"

namespace lumabridge::renderer {

using namespace Diligent;

PresentArgs FindFrontBuffer(const Command& present, ResolvedTextures& textures) {
  ResolvedTexture* texture = present.hasFetch ? textures.FindById(TextureAddress(present)) : nullptr;
  if (!texture) return {};
  textures.MarkUsed(*texture);
  return {.view = texture->plainView,
          .size = {texture->width, texture->height},
          .format = static_cast<uint32_t>(TextureOf(present).format),
          .swizzle = TextureOf(present).swizzle};
}

// In integers, so that the side that fits is exactly the window's and not a pixel short of it.
BlitRect Letterbox(Extent picture, Extent window) {
  // Both sides of the picture are divisors and must not be 0. For 1280x720 in a 1920x1200 window
  // these are 2133 and 1080, so the picture becomes 1920x1080 at (0, 60).
  const uint64_t widthAtFullHeight = uint64_t{picture.width} * window.height / picture.height;
  const uint64_t heightAtFullWidth = uint64_t{picture.height} * window.width / picture.width;
  const auto width = static_cast<uint32_t>(std::min<uint64_t>(widthAtFullHeight, window.width));
  const auto height = static_cast<uint32_t>(std::min<uint64_t>(heightAtFullWidth, window.height));
  return {static_cast<int32_t>((window.width - width) / 2), static_cast<int32_t>((window.height - height) / 2), width,
          height};
}

BlitRect DrawFrontBuffer(IDeviceContext* context, PostPasses& post, const PresentArgs& frontBuffer,
                         ITextureView* target) {
  const auto& [view, size, format, swizzle] = frontBuffer;
  const Extent window = SizeOf(target->GetTexture());
  // ApplyToWindow stands last because it draws: it is tried only when nothing has to be scaled,
  // and if it declines, the longer way below still runs.
  if (size == window && !post.windowScaling.Enabled() && REX_FLAG(lumabridge_present_one_pass) &&
      post.gamma.ApplyToWindow(context, post.blitter, view, size.width, size.height, format, swizzle, target)) {
    return WholeRect(window);
  }

  ITextureView* ramped = post.gamma.Apply(context, post.blitter, view, size.width, size.height, format, swizzle);

  constexpr float kOpaqueBlack[] = {0, 0, 0, 1};
  context->SetRenderTargets(1, &target, nullptr, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  context->ClearRenderTarget(target, kOpaqueBlack, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  // With no image to show, the cleared window is the whole result.
  if (!view) return WholeRect(window);

  const BlitRect picture = Letterbox(size, window);
  // Needs the ramp's output; without it, or when the filter declines, the plain scaled blit below
  // draws the picture.
  if (ramped && post.windowScaling.Apply(context, post.blitter, ramped, size, target, picture)) return picture;
  // The ramp has applied the swizzle already.
  post.blitter.Blit(context, ramped ? ramped : view, Blitter::Kind::kScaled, WholeRect(size), target, picture,
                    {.swizzle = ramped ? BlitOptions::kIdentitySwizzle : swizzle});
  return picture;
}

}  // namespace lumabridge::renderer
