/*
 * Maps the game's surfaces to host targets and moves contents between them. A surface is enlarged
 * during a tiled pass, given a kind that fixes its scale, and looked up in host_.renderTargets.
 * Reduced targets met on the way are listed until CopyReducedTargetsToMain copies them to their
 * Main twins and empties the list. Clears and copies stamp the targets they are for, and those
 * stamps give the order in which a view's targets are later copied back.
 */
#include "lumabridge/src/executor/targets.h"

#include <Diligent/device_context.h>
#include <rex/logging.h>

#include <algorithm>
#include <cstdlib>

#include "lumabridge/src/executor/guest_rect.h"

namespace lumabridge::renderer {
namespace {

using namespace Diligent;

constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;

// The resolve that the colour target's last draw sampled, if it is still that same resolve. Its depth is exact, where
// the words have been through eight bits a channel at another scale.
const ResolvedTexture* DepthResolveBehind(const HostTarget& color, ResolvedTextures& textures) {
  // A resolveRead of 0 means that there is no resolve to look for.
  if (color.resolveRead == 0) return nullptr;
  const ResolvedTexture* texture = textures.FindById(color.resolveRead);
  // The numbers must match because a texture found by its id may hold a later resolve than the one
  // the draw sampled.
  const bool usable = texture && texture->resolveNumber == color.resolveReadNumber && texture->plainView &&
                      texture->kind != TargetKind::Shadow;
  return usable ? texture : nullptr;
}

}  // namespace

void Targets::BeginTiling(const Command& command) {
  const Extent area{command.tileExtent[0], command.tileExtent[1]};
  tiling_ = {.tile = {command.args[Command::kTileWidth], command.args[Command::kTileHeight]}, .area = area};
  // The log line is written when the area changes, not for each tiled pass; the tiling itself is
  // set before this return.
  if (area == loggedTiledArea_) return;
  loggedTiledArea_ = area;
  rex::LogInfo("[lumabridge] a tiled pass of {} tiles: drawn once, into targets of {}x{}", command.tileCount,
               area.width, area.height);
}

// With tiles of 1280x256 and an area of 1280x720, a 1280x256 surface becomes 1280x720. One smaller
// than the tile in either direction keeps its size, as does every surface while no tiling is set.
SurfaceDescription Targets::Surface(const Command& command, size_t slot) const {
  SurfaceDescription surface = command.surfaces[slot];
  if (tiling_ && surface.Present() && surface.width >= tiling_->tile.width && surface.height >= tiling_->tile.height) {
    surface.width = std::max(surface.width, tiling_->area.width);
    surface.height = std::max(surface.height, tiling_->area.height);
  }
  return surface;
}

// Returns null for an absent surface or when no target can be had, so callers must test it. A
// reduced target is listed once, with the surface that later finds its Main twin, however often it
// is asked for.
HostTarget* Targets::TargetFor(const SurfaceDescription& surface, TargetUse use) {
  if (!surface.Present()) return nullptr;
  HostTarget* target = host_.renderTargets.Get(surface, KindFor(surface, use));
  if (target && target->kind == TargetKind::Reduced &&
      std::ranges::find(reducedTargets_, target, &ViewState::Target::target) == reducedTargets_.end()) {
    reducedTargets_.push_back({target, surface});
  }
  return target;
}

// The order of the tests decides: the output's size comes first, then screen fractions, then
// shadow maps. A depth surface that is a fraction of the screen is therefore never noted as a
// shadow map. What is left gets the Native kind when the render scale is below 1, so that small
// surfaces do not shrink further.
TargetKind Targets::KindFor(const SurfaceDescription& surface, TargetUse use) {
  if (settings_.IsOutputSize(surface.width, surface.height)) {
    return view_.DrawsReduced(settings_.view) ? TargetKind::Reduced : TargetKind::Main;
  }
  if (IsScreenFraction(surface)) {
    if (settings_.screenFractionsUnscaled) return TargetKind::Native;
  } else if (settings_.shadowScaleInForce && surface.depth && use != TargetUse::DrawWithColor) {
    // A depth-only draw is what marks a surface as a shadow map. Later uses without a colour
    // target find the mark and get the same Shadow target.
    if (use == TargetUse::DepthOnly) NoteShadowMap(surface);
    if (IsShadowMap(surface)) return TargetKind::Shadow;
  }
  return settings_.renderScaleBelowOne ? TargetKind::Native : TargetKind::Main;
}

// Host pixels for one pixel of the game's output: a scale of 2.6875 x 2 gives 5.375.
double Targets::OutputPixelFactor() const {
  const Scale scale = view_.DrawsReduced(settings_.view) ? settings_.scales.reduced : settings_.scales.main;
  return static_cast<double>(scale.x) * scale.y;
}

// The output divided by a whole number, however the game rounded it (D127).
bool Targets::IsScreenFraction(const SurfaceDescription& surface) const {
  if (!settings_.profile->unscaled_screen_fractions || surface.width == 0 || surface.height == 0) return false;
  const int64_t width = surface.width;
  const int64_t height = surface.height;
  const int64_t outputWidth = settings_.profile->output_width;
  const int64_t outputHeight = settings_.profile->output_height;
  // The divisor must be at least 2, so anything larger than half the output on either axis is
  // ruled out.
  if (2 * width > outputWidth || 2 * height > outputHeight) return false;

  // The height alone gives the divisor, rounded to the nearest whole number, and both axes must
  // then agree with it. For a 1280x720 output, 427x240 gives (720 + 120) / 240 = 3; 427 * 3 = 1281
  // is off by 1, less than 3, so it passes. 400x240 also gives 3, but 1200 is off by 80 and fails.
  const int64_t divisor = (outputHeight + height / 2) / height;
  return std::abs(width * divisor - outputWidth) < divisor && std::abs(height * divisor - outputHeight) < divisor;
}

bool Targets::IsShadowMap(const SurfaceDescription& surface) const { return shadowMaps_.contains(TargetKey(surface)); }

void Targets::NoteShadowMap(const SurfaceDescription& surface) {
  // Insertion into the set both records the surface and tells whether it is new, so each key is
  // logged once.
  if (!shadowMaps_.insert(TargetKey(surface)).second) return;
  rex::LogInfo(
      "[lumabridge] shadow map: the {}x{} depth surface at EDRAM base {} (pitch {}), drawn with no color target, at "
      "the shadow scale {:.4f} (D92)",
      surface.width, surface.height, surface.EdramBase(), surface.Pitch(), settings_.scales.shadow.x);
}

// Fills a depth target from a colour target drawn at the same EDRAM base. FindColorAtBase receives
// the depth's kind and write stamp to choose by, and without a match the depth is left untouched,
// stamp included. The source is the resolve behind the colour when that is still usable, else the
// packed colour words, which the blit turns back into depth.
void Targets::CarryColorIntoDepth(const SurfaceDescription& surface, HostTarget& depth) {
  const HostTarget* color = host_.renderTargets.FindColorAtBase(surface, depth.kind, depth.writeStamp);
  if (!color) return;

  // The shared area is kept in the game's pixels and converted with each side's own scale, since
  // source and destination may differ in scale.
  BlitRect common =
      WholeRect({std::min(color->guestWidth, depth.guestWidth), std::min(color->guestHeight, depth.guestHeight)});
  const ResolvedTexture* resolve = DepthResolveBehind(*color, host_.resolvedTextures);
  if (resolve) {
    // The resolve may be smaller than both targets, and reading past its edge would carry depth
    // that it does not hold.
    common = ClampRect(common, {resolve->guestWidth, resolve->guestHeight});
    host_.Blit(resolve->plainView, Blitter::Kind::kDepthToDepth, HostRect(common, resolve->scale), depth.targetView,
               HostRect(common, depth.scale));
  } else {
    host_.Blit(color->shaderView, Blitter::Kind::kPackedToDepth, HostRect(common, color->scale), depth.targetView,
               HostRect(common, depth.scale), {.float24Depth = depth.floatDepth, .tileScale = color->scale.x});
  }
  Stamp(depth);

  if ((resolve ? carriedResolveLog_ : carriedWordsLog_).Take()) {
    rex::LogInfo(
        "[lumabridge] the {}x{} depth at EDRAM base {} takes the words a {}x{} k_8_8_8_8 color target drawn at the "
        "same base wrote: {} (D113)",
        depth.guestWidth, depth.guestHeight, surface.EdramBase(), color->guestWidth, color->guestHeight,
        resolve ? "the depth of the resolve those words were read from" : "the words' depth, tile halves swapped");
  }
}

// `whole(context)` is the GPU's fast clear; `part(context, hostRect)` draws a rectangle.
template <typename ClearWhole, typename ClearPart>
void Targets::Clear(HostTarget& target, const BlitRect& rect, ClearWhole whole, ClearPart part) {
  // Three cases follow: a rectangle covering the target takes the fast clear, a smaller one is
  // drawn, and an empty one does nothing. FillableTarget is asked last, so its warning is kept for
  // partial clears that had something to draw.
  const BlitRect inside = ClampRect(rect, {target.guestWidth, target.guestHeight});
  if (inside.width == target.guestWidth && inside.height == target.guestHeight) {
    host_.Queue().Run(whole);
  } else if (inside.width != 0 && inside.height != 0 && FillableTarget(target)) {
    host_.Queue().Run(
        [part, hostRect = HostRect(inside, target.scale)](IDeviceContext* context) { part(context, hostRect); });
  }
  // Stamped in every case, even when nothing was drawn. The bound state is forgotten because the
  // clears bind render targets on the context themselves.
  Stamp(target);
  host_.ForgetBoundState();
}

// Both functions copy the view pointer and the colour, as they are handed to the record queue and
// must not refer to this call's locals. The blitter is held by reference and has to outlive the
// queued work.
void Targets::ClearColorTarget(HostTarget& target, const BlitRect& rect, const std::array<float, 4>& color) {
  ITextureView* view = target.targetView;
  Clear(
      target, rect,
      [view, color](IDeviceContext* context) {
        context->SetRenderTargets(1, &view, nullptr, kTransition);
        context->ClearRenderTarget(view, color.data(), kTransition);
      },
      [view, color, &blitter = host_.post.blitter](IDeviceContext* context, const BlitRect& hostRect) {
        blitter.FillColor(context, view, hostRect, color);
      });
}

// Depth and stencil are cleared independently: a missing value leaves its flag out, and the 0 put
// in its place is not written. std::fmax returns the other operand for a NaN, so a NaN depth
// becomes 0, and 1.5 becomes 1.
void Targets::ClearDepthTarget(HostTarget& target, const BlitRect& rect, DepthStencilClear values) {
  ITextureView* view = target.targetView;
  // Vulkan takes no clear depth outside this range, and no NaN.
  const float depth = std::fmin(std::fmax(values.depth.value_or(0), 0.0f), 1.0f);
  const uint8_t stencil = values.stencil.value_or(0);
  const auto flags = (values.depth ? CLEAR_DEPTH_FLAG : CLEAR_DEPTH_FLAG_NONE) |
                     (values.stencil ? CLEAR_STENCIL_FLAG : CLEAR_DEPTH_FLAG_NONE);
  Clear(
      target, rect,
      [=](IDeviceContext* context) {
        context->SetRenderTargets(0, nullptr, view, kTransition);
        context->ClearDepthStencil(view, flags, depth, stencil, kTransition);
      },
      [=, &blitter = host_.post.blitter](IDeviceContext* context, const BlitRect& hostRect) {
        blitter.FillDepthStencil(context, view, hostRect, flags & CLEAR_DEPTH_FLAG, depth, flags & CLEAR_STENCIL_FLAG,
                                 stencil);
      });
}

// Partial clears are drawn, which is done here for single-sampled targets alone. Whole clears do
// not come through this test and work with any sample count.
bool Targets::FillableTarget(const HostTarget& target) {
  if (target.samples <= 1) return true;
  if (unfillableLog_.Take()) {
    rex::LogWarning("[lumabridge] a clear of part of a {}x{} target with {} samples was skipped: not supported",
                    target.guestWidth, target.guestHeight, target.samples);
  }
  return false;
}

// Brings the Main twins up to date after a view drawn into reduced targets. `except` is a reduced
// target whose twin already has its image, such as one the upscaler wrote: it is stamped but not
// copied over, which would replace the better image with a stretched one.
void Targets::CopyReducedTargetsToMain(const HostTarget* except) {
  // In the second frame of a view, depth may be carried from a colour twin, which takes their order and their resolve.
  const bool twoFrames = settings_.view.maySpanTwoFrames;
  if (twoFrames) {
    // The loop below stamps the Main targets in list order, so sorting by the reduced targets'
    // stamps hands the same order of writing on to them.
    std::ranges::stable_sort(reducedTargets_, {}, [](const auto& entry) { return entry.target->writeStamp; });
  }

  for (const auto& [reduced, surface] : reducedTargets_) {
    HostTarget* main = host_.renderTargets.Get(surface, TargetKind::Main);
    if (!main) continue;
    if (reduced != except) {
      // Multisampled targets are passed over altogether, so their twins get no stamp for contents
      // they did not receive.
      if (reduced->samples > 1) continue;
      host_.Blit(reduced->shaderView, reduced->depth ? Blitter::Kind::kDepthToDepth : Blitter::Kind::kScaled,
                 WholeRect({reduced->width, reduced->height}), main->targetView,
                 WholeRect({main->width, main->height}));
      if (twoFrames) {
        // The resolve goes along with the pixels, so that DepthResolveBehind can still find the
        // exact depth from the Main target.
        main->resolveRead = reduced->resolveRead;
        main->resolveReadNumber = reduced->resolveReadNumber;
      }
    }
    Stamp(*main);
  }
  // The next view starts with an empty list, which TargetFor fills again as its reduced targets
  // are asked for.
  reducedTargets_.clear();
}

}  // namespace lumabridge::renderer
