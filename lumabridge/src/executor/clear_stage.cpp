/*
 * Carries out a guest clear by clearing the host targets that stand for the command's surfaces.
 * ExecuteClear marks the pass for the timer, then clears the chosen colour slots, then depth and
 * stencil. The depth step also looks for a second host copy of a shadow map, so that its two
 * copies do not drift apart. Each clear takes its area from ClearRect, in the guest's units.
 */
#include "lumabridge/src/executor/clear_stage.h"

#include <rex/logging.h>

#include "lumabridge/src/executor/command_fields.h"
#include "lumabridge/src/executor/guest_rect.h"

namespace lumabridge::renderer {

void ClearStage::ExecuteClear(const Command& command) {
  host_.passTimer.MarkPass({.kind = PassKind::Clears});
  ClearColors(command);
  ClearDepth(command);
  ++statistics_.frame.clears;
}

void ClearStage::ClearColors(const Command& command) {
  for (size_t slot = 0; slot < kColorTargetCount; ++slot) {
    // Bit n of the flags chooses colour slot n: flags of 5 clear slots 0 and 2 and leave the
    // others alone.
    if ((command.args[arg::clear::kFlags] & (1u << slot)) == 0) continue;
    HostTarget* target = targets_.TargetFor(targets_.Surface(command, slot));
    if (target && command.hasColor)
      targets_.ClearColorTarget(*target, ClearRect(command, *target), ClearColor(command));
  }
}

void ClearStage::ClearDepth(const Command& command) {
  const uint32_t flags = command.args[arg::clear::kFlags];
  // Each value stays empty unless its flag is set, so a stencil-only clear carries no depth value;
  // with neither flag, no target is looked up.
  DepthStencilClear values;
  if (flags & d3d::kClearDepth) values.depth = static_cast<float>(command.z);
  if (flags & d3d::kClearStencil) values.stencil = static_cast<uint8_t>(command.args[arg::clear::kStencil]);
  if (!values.depth && !values.stencil) return;

  const SurfaceDescription surface = targets_.Surface(command, kDepthTargetSlot);
  HostTarget* target = targets_.TargetFor(surface, HasColorSurface(command) ? TargetUse::Other : TargetUse::DepthOnly);
  if (target) targets_.ClearDepthTarget(*target, ClearRect(command, *target), values);

  // The second copy is looked for even when no target was found above.
  HostTarget* other = OtherShadowMapCopy(surface, target);
  if (!other) return;
  targets_.ClearDepthTarget(*other, ClearRect(command, *other), values);
  if (shadowPairLog_.Take()) {
    rex::LogInfo(
        "[lumabridge] shadow map: the {}x{} depth surface at EDRAM base {} is also drawn into with a color target; its "
        "two host copies cleared together (D173)",
        surface.width, surface.height, surface.EdramBase());
  }
}

// A shadow map that the game also draws with a colour target exists at two scales, and a clear means both (D173).
HostTarget* ClearStage::OtherShadowMapCopy(const SurfaceDescription& surface, const HostTarget* cleared) {
  if (!targets_.IsShadowMap(surface)) return nullptr;
  // The ordinary copy is of kind Native at a render scale below one, else Main. Find is asked for
  // the kind that was not just cleared.
  const TargetKind ordinary = settings_.renderScaleBelowOne ? TargetKind::Native : TargetKind::Main;
  const bool clearedShadow = cleared && cleared->kind == TargetKind::Shadow;
  return host_.renderTargets.Find(surface, clearedShadow ? ordinary : TargetKind::Shadow);
}

// BeginTiling clears one tile, which stands for all of them.
BlitRect ClearStage::ClearRect(const Command& command, const HostTarget& target) const {
  // The command's tiling flag counts only while the targets are in tiling; otherwise its own
  // rectangle holds.
  const bool whole = !command.hasRect || (command.tilingFlag && targets_.Tiling());
  return whole ? WholeRect({target.guestWidth, target.guestHeight}) : ToRect(command.rect);
}

}  // namespace lumabridge::renderer
