/*
 * Copies guest render targets into host textures when the game resolves them, then does the clears
 * that the same command asks for. ExecuteResolve builds a Source, CopyToTexture narrows it while
 * it finds the Destination, and the later steps use that narrowed Source, which may by then name
 * another target. Rectangles stay in guest pixels until just before the blit. The clears have to
 * follow the copy, or it would read cleared pixels.
 */
#include "lumabridge/src/executor/resolve_stage.h"

#include <Diligent/device_context.h>
#include <rex/graphics/registers.h>
#include <rex/graphics/texture_layout.h>
#include <rex/logging.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/executor/command_fields.h"
#include "lumabridge/src/executor/guest_rect.h"

namespace lumabridge::renderer {
namespace {

using namespace Diligent;
namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;

uint32_t Flags(const Command& command) { return command.args[arg::resolve::kFlags]; }

// Shortens a rectangle at its right and bottom so that it ends within a surface.
BlitRect CutAt(BlitRect rect, Extent size) {
  // With a negative origin the width still includes the columns left of the surface: x = -8 and
  // width 100 in a surface 64 wide give 72, of which DropNegativePart later takes 8.
  rect.width = std::min(rect.width, Distance(rect.x, size.width));
  rect.height = std::min(rect.height, Distance(rect.y, size.height));
  return rect;
}

void ShareSmallerSize(BlitRect& a, BlitRect& b) {
  a.width = b.width = std::min(a.width, b.width);
  a.height = b.height = std::min(a.height, b.height);
}

// Drops the columns and rows of a copy that would be read or written left of or above a surface.
void DropNegativePart(BlitRect& from, BlitRect& to) {
  // Both origins move by the same amount, so the pixels that remain still land where they would
  // have. With from.x = 0, to.x = -256 and width 1280, the result is from.x = 256, to.x = 0 and
  // width 1024. Both sizes must be equal on entry, as the limit that keeps them from wrapping
  // below zero comes from `from` alone.
  const auto drop = [&](int32_t BlitRect::*origin, uint32_t BlitRect::*size) {
    const uint32_t outside = std::min(Distance(std::min(from.*origin, to.*origin), 0), from.*size);
    for (BlitRect* rect : {&from, &to}) {
      rect->*origin = static_cast<int32_t>(rect->*origin + int64_t{outside});
      rect->*size -= outside;
    }
  };
  drop(&BlitRect::x, &BlitRect::width);
  drop(&BlitRect::y, &BlitRect::height);
}

Blitter::Kind BlitKindFor(const HostTarget& source, bool scaled) {
  using enum Blitter::Kind;
  // Scaling is tested first and has no multisampled kind; CopyToTexture refuses that combination
  // before it gets here.
  if (scaled) return source.depth ? kDepthScaled : kBox;
  if (source.samples > 1) return source.depth ? kDepthMsaa : kColorMsaa;
  return source.depth ? kDepth : kColor;
}

uint32_t GuestLength(const xenos::TextureFetch& fetch) {
  return rex::graphics::GetTextureLayout(rex::graphics::TextureShape::Of(fetch)).base.dataExtentBytes;
}

}  // namespace

void ResolveStage::ExecuteResolve(const Command& command) {
  Source source{.surface = targets_.Surface(command, 0)};
  const ViewEnd::Role role = viewEnd_.RoleOf(command, source.surface);
  const bool alreadyAntialiased = role == ViewEnd::Role::UpscalePoint && viewEnd_.EndView(source.surface);

  // Looked up after EndView, so that the copy reads the target as it stands once the view has
  // ended.
  source.target = targets_.TargetFor(source.surface);
  source.rect =
      command.hasSourceRect ? ToRect(command.sourceRect) : WholeRect({source.surface.width, source.surface.height});
  host_.passTimer.MarkPass({.kind = PassKind::Resolve,
                            .width = source.target ? source.target->width : 0,
                            .height = source.target ? source.target->height : 0});

  if (const Destination destination = CopyToTexture(command, source); destination.texture) {
    FinishScene(command, destination, alreadyAntialiased);
    host_.resolvedTextures.NoteResolve(*destination.texture, GuestLength(TextureOf(command)));
    ++statistics_.frame.resolves;
  } else {
    ++statistics_.frame.resolvesSkipped;
  }

  // Runs even when the copy was skipped. It uses `source` as CopyToTexture left it: after an alias
  // was followed, that alias is the target, and if the copy gave up before the cuts, the rectangle
  // is still the uncut one.
  ResolveClears(command, source);
  if (role == ViewEnd::Role::Pause) viewEnd_.PauseView();
}

// The resolve comes first, while the surfaces still count as the whole tiled area.
void ResolveStage::ExecuteEndTiling(const Command& command) {
  if (command.tilingFlag) {
    if (endTilingLog_.Take()) {
      rex::LogInfo("[lumabridge] EndTiling resolves the tiles into its destination: one copy of the tiled area (D167)");
    }
    ExecuteResolve(command);
  }
  targets_.EndTiling();
}

// Every early return gives an empty Destination, which ExecuteResolve counts as a skipped resolve;
// `source` may already have been changed by then.
ResolveStage::Destination ResolveStage::CopyToTexture(const Command& command, Source& source) {
  if (!source.target || !command.hasFetch || command.args[arg::resolve::kLevel] != 0) return {};
  if (source.surface.depth) targets_.CarryColorIntoDepth(source.surface, *source.target);

  Destination destination{.texture = TextureFor(command, *source.target), .slice = command.args[arg::resolve::kSlice]};
  ITextureView* view = destination.texture ? destination.texture->SliceView(destination.slice) : nullptr;
  if (!view) return {};
  const ResolvedTexture& texture = *destination.texture;

  const GuestPoint origin = command.hasDestPoint ? command.destPoint : GuestPoint{};
  // The source is cut first because its size becomes the destination's, which is then cut at the
  // texture. A source 1280 wide, placed at x = 640 in a texture 1280 wide, leaves 640 columns, and
  // ShareSmallerSize brings the source down to them.
  source.rect = CutAt(source.rect, {source.target->guestWidth, source.target->guestHeight});
  destination.rect =
      CutAt({origin.x, origin.y, source.rect.width, source.rect.height}, {texture.guestWidth, texture.guestHeight});
  ShareSmallerSize(source.rect, destination.rect);
  DropNegativePart(source.rect, destination.rect);

  // Has to come after the cuts, which use the surface's own target, and before `target` is bound,
  // as it may replace source.target.
  const bool aliased = FollowAlias(command, source);
  const HostTarget& target = *source.target;
  // A reduced target copied into a texture that isn't reduced counts as scaled even where the two
  // scales are equal.
  const bool scaled = aliased || target.scale != texture.scale ||
                      (target.kind == TargetKind::Reduced && texture.kind != TargetKind::Reduced);
  if (scaled && target.samples > 1) return {};

  // The host rectangles are cut again at the host sizes. An unscaled copy needs them equal, while
  // a scaled one may shrink or stretch.
  BlitRect from = CutAt(HostRect(source.rect, target.scale), {target.width, target.height});
  BlitRect to = CutAt(HostRect(destination.rect, texture.scale), {texture.width, texture.height});
  if (!scaled) ShareSmallerSize(from, to);
  host_.Blit(target.shaderView, BlitKindFor(target, scaled), from, view, to, OptionsFor(command, source));
  if (target.depth && !scaled) PackDepthStencil(target, from, destination, to);
  return destination;
}

ResolvedTexture* ResolveStage::TextureFor(const Command& command, const HostTarget& source) {
  const xenos::TextureFetch fetch = TextureOf(command);
  if (fetch.dimension != xenos::Dimension::k2D && fetch.dimension != xenos::Dimension::Cube) {
    if (dimensionLog_.Take()) {
      rex::LogWarning("[lumabridge] resolve to a texture of dimension {}: not supported yet",
                      static_cast<uint32_t>(fetch.dimension));
    }
    return nullptr;
  }

  // Only the copies that carry a view into its second frame stay at the view's scale (D159).
  const bool staysReduced = settings_.view.maySpanTwoFrames && settings_.IsOutputSize(fetch.Width(), fetch.Height());
  // A reduced source asks for a Main texture, which makes CopyToTexture treat the copy as scaled.
  // It stays Reduced just when a view may span two frames and the texture has the output size.
  return host_.resolvedTextures.GetOrCreate(
      {.address = TextureAddress(command),
       .format = static_cast<uint32_t>(fetch.format),
       .width = fetch.Width(),
       .height = fetch.Height(),
       .slices = fetch.Depth(),
       .cube = fetch.dimension == xenos::Dimension::Cube,
       .kind = source.kind == TargetKind::Reduced && !staysReduced ? TargetKind::Main : source.kind});
}

// Games shrink an image by resolving its EDRAM as a smaller MSAA surface. The pixels are then in another host target.
bool ResolveStage::FollowAlias(const Command& command, Source& source) {
  const SurfaceDescription& surface = source.surface;
  const RenderTargets::Alias alias = host_.renderTargets.FindForResolve(surface);
  // The alias wins just when it was written after the surface's own target; on equal stamps the
  // own target is kept. The caller must have checked that source.target isn't null.
  if (!alias.target || alias.target->writeStamp <= source.target->writeStamp) return false;

  source.target = alias.target;
  // From here on the rectangle is in the alias's guest pixels, which the conversion to host pixels
  // and the clears rely on.
  source.rect =
      ClampRect(source.rect, {alias.target->guestWidth, alias.target->guestHeight}, {alias.horizontal, alias.vertical});

  if ((surface.depth ? depthAliasLog_ : colorAliasLog_).Take()) {
    rex::LogInfo(
        "[lumabridge] a {} resolve through a {}x{} surface with {}x MSAA reads the {}x{} target drawn at the same "
        "EDRAM (base {}): {}",
        surface.depth ? "depth" : "color", surface.width, surface.height, 1u << surface.MsaaLog2(),
        alias.target->guestWidth, alias.target->guestHeight, surface.EdramBase(),
        surface.depth ? "one sample of each pixel (D112)" : "its samples averaged (D95)");
  }
  if (!surface.depth && (Flags(command) & d3d::kResolveSampleMask) != 0 && oneSampleLog_.Take()) {
    rex::LogWarning("[lumabridge] a resolve of one sample through an aliased MSAA surface: averaged instead");
  }
  return true;
}

BlitOptions ResolveStage::OptionsFor(const Command& command, const Source& source) const {
  const auto copyInfo = reg::FromWord<reg::CopyDestInfo>(command.copyDestInfo);
  // Moves the sample bits down to bit 0. With none set the samples are averaged; otherwise the
  // lowest set bit gives the index, so 0b0100 picks sample 2.
  const uint32_t samples = (Flags(command) & d3d::kResolveSampleMask) >> std::countr_zero(d3d::kResolveSampleMask);
  const xenos::ColorTargetFormat format{TargetKey(source.surface).format};
  // The sample count comes from the target, which may be an alias, but the format from the surface
  // that the command named. An exponent bias of 2 becomes a color factor of 4.
  return {.samples = static_cast<int32_t>(source.target->samples),
          .sample = samples != 0 ? std::countr_zero(samples) : BlitOptions::kAverageSamples,
          .swapRedBlue = copyInfo.swapRedBlue != 0,
          .colorFactor = std::ldexp(1.0f, copyInfo.exponentBias),
          .float7e3Source = !source.surface.depth && format == xenos::ColorTargetFormat::k_2_10_10_10_FLOAT,
          .alphaTwoBits = !settings_.float7e3FullAlpha};
}

// For draws that sample a 2D depth resolve as four bytes; a cube is sampled as it is. A view over two frames does so at
// once, before it could ask.
void ResolveStage::PackDepthStencil(const HostTarget& source, const BlitRect& sourceRect,
                                    const Destination& destination, const BlitRect& targetRect) {
  ResolvedTexture& texture = *destination.texture;
  const bool carriesView =
      settings_.view.maySpanTwoFrames && settings_.IsOutputSize(texture.guestWidth, texture.guestHeight);
  if (texture.cube || !source.stencilView || !(texture.packedWanted || carriesView)) return;

  ITextureView* view = texture.PackedView(host_.device.renderDevice, destination.slice);
  if (!view) return;
  host_.Blit(source.shaderView, Blitter::Kind::kDepthStencilPacked, sourceRect, view, targetRect,
             {.stencil = source.stencilView, .float24Depth = source.floatDepth});
  // Set after the blit, so that it stays as it was when no packed view could be had.
  texture.packedMade = true;
}

// The copy of the finished scene, before the game draws its HUD over it.
void ResolveStage::FinishScene(const Command& command, const Destination& destination, bool alreadyAntialiased) {
  // Noted before the early return, so that it holds even when this copy isn't the finished scene.
  if (alreadyAntialiased) view_.antialiasingDone = true;
  const ResolvedTexture& texture = *destination.texture;
  if (!command.sceneResolve || destination.slice != 0 ||
      !settings_.IsOutputSize(texture.guestWidth, texture.guestHeight)) {
    return;
  }

  // The HUD-less copy is taken before Antialias writes to the texture. WantsAntialiasing stands
  // last in its condition because it counts the copies that it turns down, and should do so just
  // when antialiasing was otherwise due.
  if (settings_.frameGeneration && !settings_.profile->overlay_motion) KeepHudLessScene(texture);
  if (settings_.antialiasing && !alreadyAntialiased && WantsAntialiasing(command)) Antialias(*destination.texture);
}

void ResolveStage::Antialias(ResolvedTexture& scene) {
  const PassScope pass(host_.passTimer, PassKind::Antialiasing);
  host_.Queue().Run([&antialiasing = host_.post.sceneAntialiasing, texture = scene.texture,
                     view = scene.SliceView(0)](IDeviceContext* context) { antialiasing.Apply(context, view); });
  // The pass set its own state on the context, so what the host believes to be bound no longer
  // holds.
  host_.ForgetBoundState();
  view_.antialiasingDone = true;
}

bool ResolveStage::WantsAntialiasing(const Command& command) {
  const Profile& profile = *settings_.profile;
  if (command.callerSite != 0 && std::ranges::count(profile.mid_scene_copy_callers, command.callerSite) != 0) {
    ++statistics_.view.midSceneCopies;
    return false;
  }
  if (profile.aa_first_copy_only && view_.antialiasingDone) {
    ++statistics_.view.laterCopies;
    return false;
  }
  return true;
}

void ResolveStage::KeepHudLessScene(const ResolvedTexture& scene) {
  RefCntAutoPtr<ITexture>& copy = hudLessScene_.texture;
  if (!copy || copy->GetDesc().Width != scene.width || copy->GetDesc().Height != scene.height ||
      copy->GetDesc().Format != scene.format) {
    copy = MakeTexture(host_.device.renderDevice, "Lumabridge HUD-less scene", scene.width, scene.height, scene.format,
                       BIND_SHADER_RESOURCE | BIND_RENDER_TARGET);
    if (!copy) return;
  }
  // The queued work holds its own reference to the destination, so that replacing
  // hudLessScene_.texture later doesn't free it too early.
  host_.Queue().Run([from = scene.texture, to = copy](IDeviceContext* context) {
    context->CopyTexture({.pSrcTexture = from, .pDstTexture = to});
  });
  hudLessScene_.ready = true;
}

void ResolveStage::ResolveClears(const Command& command, const Source& source) {
  const uint32_t flags = Flags(command);
  if ((flags & d3d::kResolveClearColor) && command.hasColor && source.target && !source.target->depth) {
    targets_.ClearColorTarget(*source.target, source.rect, ClearColor(command));
  }
  if (flags & d3d::kResolveClearDepthStencil) {
    // When the resolve read depth, the target at hand is the one to clear; otherwise the depth
    // target has to be looked up through its own slot.
    HostTarget* depth = (flags & d3d::kResolveSourceMask) == d3d::kResolveDepthStencil
                            ? source.target
                            : targets_.TargetFor(targets_.Surface(command, kDepthTargetSlot));
    if (depth && depth->depth) {
      targets_.ClearDepthTarget(*depth, source.rect,
                                {static_cast<float>(command.z), static_cast<uint8_t>(command.depthClear)});
    }
  }
}

}  // namespace lumabridge::renderer
