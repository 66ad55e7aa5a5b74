/*
 * Prepares each guest draw for the draw path and follows what the draw did. ExecuteDraw sets up
 * the draw path at the first draw, builds a request from the command, the registers and the view
 * state, and hands the result to Finish. Prepare sees the view as earlier draws left it, and
 * Finish updates it, so one draw's result steers the requests after it. Prepare also stamps
 * targets, counts frames and may queue a copy of the scene, so it belongs once before each draw.
 */
#include "lumabridge/src/executor/draw_stage.h"

#include <rex/logging.h>
#include <xxhash.h>

#include <algorithm>
#include <bit>

#include <rex/system/kernel_state.h>
#include "lumabridge/src/draw/draw_path.h"
#include "lumabridge/src/executor/command_fields.h"
#include "lumabridge/src/executor/upload_ahead.h"
#include "lumabridge/src/flags.h"

namespace lumabridge::renderer {
namespace {

namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;

// A pass drawn in this many frames, with no longer gaps between them, will be drawn again (D126).
constexpr uint32_t kSteadyFrames = 17;
constexpr uint32_t kLongestSteadyGap = 4;

// The first colour target, else the depth target.
HostTarget* MainTarget(const DrawTargets& targets) {
  const auto found = std::ranges::find_if(targets, [](const HostTarget* target) { return target != nullptr; });
  return found != targets.end() ? *found : nullptr;
}

// A run of 0 stands for never drawn, since the last frame drawn starts at 0, the first frame's number.
void CountFrameDrawn(HostTarget& target, uint32_t frame) {
  const bool drawnBefore = target.framesInRow != 0;
  // With the last draw in frame 10 and a run of 5, another draw in frame 10 changes nothing, one
  // in frame 14 makes the run 6, and one in frame 15 (a gap of 5) starts again at 1.
  const uint32_t gap = frame - target.lastFrameDrawn;
  if (drawnBefore && gap == 0) return;
  target.framesInRow = drawnBefore && gap <= kLongestSteadyGap ? target.framesInRow + 1 : 1;
  target.lastFrameDrawn = frame;
}

uint8_t PassFlagsOf(const HostTarget& target) {
  // Indexed by the numeric value of TargetKind, so the order here must follow that enum.
  constexpr uint8_t kByKind[] = {0, PassKey::kReduced, PassKey::kShadow, PassKey::kNative};
  return kByKind[static_cast<size_t>(target.kind)] | (target.depth ? PassKey::kDepth : 0);
}

}  // namespace

void DrawStage::ExecuteDraw(const Command& command, UploadAhead& uploadAhead) {
  if (!host_.drawPath && !StartDrawPath(uploadAhead)) return;
  DrawRequest request = Prepare(command);
  request.uploadedAhead = uploadAhead.CoversCurrentDraw();
  Finish(command, request, host_.drawPath->Draw(request));
}

bool DrawStage::StartDrawPath(UploadAhead& uploadAhead) {
  // A failed setup is remembered, so that later draws return here and do not try it, and log it,
  // again.
  if (drawPathFailed_) return false;
  const rex::system::KernelState& kernel = *rex::system::kernel_state();
  auto drawPath = std::make_unique<DrawPath>(DrawPath::Environment{
      host_.device, registers_, *kernel.memory(), host_.resolvedTextures, *settings_.profile, settings_.scales.main});
  if (!drawPath->Initialize(settings_.PipelineStorageFolder(kernel.title_id()))) {
    rex::LogError("[lumabridge] could not set up the draw path; draws are skipped");
    drawPathFailed_ = true;
    return false;
  }
  // The callback holds a reference to uploadAhead, not a copy, so that object must be alive
  // whenever the draw path calls it.
  drawPath->SetUploadAhead([&uploadAhead] { uploadAhead.LookAhead(); });
  // Handed to the host only after Initialize succeeded: a draw path found there is ready for use.
  host_.drawPath = std::move(drawPath);
  return true;
}

DrawRequest DrawStage::Prepare(const Command& command) {
  DrawRequest request{.vs = command.vs,
                      .ps = command.ps,
                      .copies = GatherCopies(command),
                      .targets = SelectTargets(command),
                      .tiling = targets_.Tiling()};
  HostTarget* mainTarget = MainTarget(request.targets);
  if (host_.passTimer.On()) MarkDrawPass(command, mainTarget);
  DecideWaiting(mainTarget, request);
  DecideViewFeatures(command, request);
  if (AmbientKeepDue(request.targets) && host_.post.ambientOcclusion.SparesTranslucent() && DrawBlendsColor(registers_))
    KeepAmbientSurfaces();
  // Taken last, because KeepAmbientSurfaces makes the host forget its bound state: read any
  // earlier, that loss would miss this draw's request.
  request.forgetBoundState = host_.TakeBoundStateLost();
  return request;
}

void DrawStage::Finish(const Command& command, const DrawRequest& request, const DrawResult& result) {
  // Tested before FollowView, which may open a view or replace its recorded targets: the question
  // is whether this draw wrote depth in the view as it stood when the draw was prepared.
  if (view_.keeps.surfacesKept && view_.open && request.targets[0] == view_.color.target && result.depthWrite) {
    view_.keeps.depthWrittenSinceKeep = true;
  }
  if (result.jitterAfterViewApplied) NoteJitterAfterView(result);
  NoteResolveRead(request.targets, result.resolveRead);
  if (const std::optional<LayerDraw> layer = AsLayerDraw(request)) {
    host_.post.overlayMotion.Record(layer->key, layer->vertexProgram, layer->primitiveType, layer->positions);
  }
  FollowView(command, request.targets, result);
}

bool DrawStage::AmbientKeepDue(const DrawTargets& targets) const {
  const HostTarget* color = targets[0];
  // Both must be the view's recorded targets, with one sample and the same size, since
  // KeepAmbientSurfaces sizes its surfaces by the colour target alone and gives the pass both
  // shader views.
  const HostTarget* depth = targets[kDepthTargetSlot];
  return settings_.view.ambientOcclusion && view_.open && view_.keeps.Due() && color && depth &&
         color == view_.color.target && depth == view_.depth.target && color->samples == 1 && depth->samples == 1 &&
         color->width == depth->width && color->height == depth->height;
}

void DrawStage::KeepAmbientSurfaces() {
  AmbientOcclusion& pass = host_.post.ambientOcclusion;
  const HostTarget& color = *view_.color.target;
  const auto surfaces = pass.TargetsFor({color.width, color.height});
  // Without surfaces nothing is noted as kept, so a later draw may try again.
  if (!surfaces) return;

  const AmbientOcclusion::Scene scene{.color = color.shaderView, .depth = view_.depth.target->shaderView};
  // The queue may run this after the function has returned, so the surfaces and the scene are
  // captured by value. Whether this is the first keep is read now, before Note below updates the
  // view's record of keeps.
  host_.Queue().Run([&pass, surfaces, scene, first = !view_.keeps.surfacesKept](Diligent::IDeviceContext* context) {
    pass.KeepSurfaces(context, *surfaces, scene, first);
  });
  host_.ForgetBoundState();
  view_.keeps.Note();
  ++statistics_.view.ambientOcclusion.keeps;
}

// The layer is what follows the view, and the game draws it with its vertices inline.
std::optional<LayerDraw> DrawStage::AsLayerDraw(const DrawRequest& request) {
  const bool wanted = settings_.frameGeneration && !settings_.presentWithSwaps && settings_.profile->overlay_motion;
  const uint32_t count = Initiator().indexCount;
  if (!wanted || !view_.ended || request.copies.size() != 1 || !request.vs || count == 0) return std::nullopt;
  const Copy& vertices = request.copies.front();
  // The stride is not in the request, so it comes from the copy's length. The division rounds
  // down, which keeps the loop inside the copy: 90 bytes for 4 vertices give 22, and 4 times 22 is
  // 88.
  const uint32_t stride = vertices.length / count;
  if (stride < 2 * kWordSize) return std::nullopt;

  layerPositions_.clear();
  for (const uint8_t* vertex = vertices.bytes; layerPositions_.size() < count; vertex += stride) {
    // Guest memory is big-endian, so each word is swapped as an integer before its bits are taken
    // as a float.
    layerPositions_.push_back({std::bit_cast<float>(rex::LoadBigEndian<uint32_t>(vertex)),
                               std::bit_cast<float>(rex::LoadBigEndian<uint32_t>(vertex + kWordSize))});
  }
  const auto primitiveType = static_cast<uint32_t>(Initiator().primitiveType);
  // Positions are left out, so an element that moves keeps its key. Stride and count share one
  // word: a stride of 24 with 4 vertices gives 0x1800000004. Draws alike in all of these get the
  // same key.
  const uint64_t identity[] = {request.vs->hash, request.ps ? request.ps->hash : 0, uint64_t{stride} << 32 | count,
                               primitiveType};
  return LayerDraw{XXH3_64bits(identity, sizeof(identity)), request.vs->hash, primitiveType, layerPositions_};
}

DrawTargets DrawStage::SelectTargets(const Command& command) {
  // Decided once for the whole command, so that a depth surface drawn together with colour is
  // asked for under another use than one drawn alone.
  const TargetUse use = HasColorSurface(command) ? TargetUse::DrawWithColor : TargetUse::DepthOnly;
  DrawTargets targets{};
  for (size_t slot = 0; slot < targets.size(); ++slot) {
    if (command.surfaces[slot].Present()) targets[slot] = targets_.TargetFor(targets_.Surface(command, slot), use);
  }
  if (HostTarget* depth = targets[kDepthTargetSlot]) {
    // Done while the draw is still being prepared, so that the depth target has the carried
    // contents before the draw uses it.
    targets_.CarryColorIntoDepth(targets_.Surface(command, kDepthTargetSlot), *depth);
  }
  for (HostTarget* target : targets) {
    if (target) targets_.Stamp(*target);
  }
  return targets;
}

void DrawStage::MarkDrawPass(const Command& command, const HostTarget* mainTarget) {
  const bool rectangles = Initiator().primitiveType == xenos::PrimitiveType::RectangleList;
  // The view flags are those from before this draw: a draw that turns out to open the view is
  // still marked as outside it.
  PassKey key{.kind = PassKind::Draws};
  if (rectangles) key.flags |= PassKey::kRectangles;
  if (view_.open) key.flags |= PassKey::kInView;
  if (view_.ended) key.flags |= PassKey::kAfterView;
  if (mainTarget) {
    key.width = mainTarget->width;
    key.height = mainTarget->height;
    key.format = mainTarget->format;
    key.flags |= PassFlagsOf(*mainTarget);
  }
  // The game's full-screen effects differ only by their program.
  if (rectangles && HasOutputSize(mainTarget) && command.ps) key.pixelProgram = command.ps->hash;
  host_.passTimer.MarkPass(key);
  host_.passTimer.CountDraw();
}

// A skipped draw into the scene is missing for one frame, but a texture drawn once offscreen would stay wrong (D101).
void DrawStage::DecideWaiting(HostTarget* mainTarget, DrawRequest& request) const {
  // Targets of the output size, and draws without a target, keep the request's defaults and are
  // not counted.
  if (!mainTarget || HasOutputSize(mainTarget)) return;
  CountFrameDrawn(*mainTarget, statistics_.framesEnded);
  // The run already includes this frame, so skipping can begin in the 17th steady frame. Skipping
  // and waiting exclude each other; with both flags on, a target waits until its run is long
  // enough and skips from then on.
  request.skipUntilReady = mainTarget->framesInRow >= kSteadyFrames && REX_FLAG(lumabridge_skip_steady_passes);
  request.waitForPipeline = !request.skipUntilReady && REX_FLAG(lumabridge_wait_offscreen_pipelines);
}

void DrawStage::DecideViewFeatures(const Command& command, DrawRequest& request) {
  const ViewSettings& features = settings_.view;
  const bool inView = InViewWithFeatures();

  request.outputWidth = settings_.profile->output_width;
  request.outputHeight = settings_.profile->output_height;
  // After a frame without a view, this one's may not reach the upscaler either, and its jitter would show.
  request.jitterDraw = inView && features.upscaler && (!features.foundFromDraws || view_.lastFrameHadView);
  request.jitterPair = host_.post.upscaler.CurrentJitter();
  // Stays set once any draw of the view was jittered, because the test below needs it after the
  // view has ended.
  view_.jitteredThisFrame |= request.jitterDraw;
  // The depth surface is compared by its guest object and not by host target, so a draw on the
  // view's depth is recognised even if it was given another host copy.
  request.jitterAfterView = features.jitterAfterUpscale && view_.ended && view_.jitteredThisFrame &&
                            request.targets[kDepthTargetSlot] &&
                            command.surfaces[kDepthTargetSlot].object == view_.depth.surface.object;
  request.mipBias = inView ? features.mipBias : 0.0f;
  request.objectMotion = features.objectMotion;
  request.recordViewDraws =
      features.cameraVote ||
      (features.foundFromDraws && (features.mipBias != 0 || features.ambientOcclusion || features.scaled));
  request.aoDraws = features.ambientOcclusion && features.foundFromDraws;
  // While the view is sought it is not open, so jitterDraw is off for the draw that begins it. The
  // draw path reports that beginning as viewBegan, and FollowView opens the view.
  request.seekViewStart = features.foundFromDraws && !view_.open && !view_.done;
  request.lastFrameHadView = features.upscaler && view_.lastFrameHadView;
  request.continuingView = view_.continued;
}

std::span<const Copy> DrawStage::GatherCopies(const Command& command) {
  for (uint32_t index = 0; index < command.copyCount; ++index) {
    const CommandCopy& copy = command.copies[index];
    // The command holds offsets into its data, which become pointers here, so the command must
    // outlive the request. The array is as long as Command::copies and is filled anew for each
    // draw.
    copies_[index] = {copy.guestAddress, command.data.data() + copy.offset, copy.length};
  }
  return std::span(copies_).first(command.copyCount);
}

void DrawStage::NoteJitterAfterView(const DrawResult& result) {
  ++statistics_.view.jitteredAfterView;
  // Used as an index into a bitset of 64, so it must stay below 64. Each type is logged once,
  // while the statistics count every such draw.
  const auto primitive = static_cast<uint32_t>(Initiator().primitiveType);
  if (jitterLoggedPrimitives_[primitive]) return;
  jitterLoggedPrimitives_[primitive] = true;
  rex::LogInfo(
      "[lumabridge] the first draw of primitive {:#x} given the view's jitter after the upscale point (D161): {} "
      "vertices, depth write {}",
      primitive, uint32_t{Initiator().indexCount}, result.depthWrite);
}

void DrawStage::NoteResolveRead(const DrawTargets& targets, uint32_t resolveId) {
  // Id 0 means that the draw read no resolve. If the texture can no longer be found, the id is
  // dropped along with its number, and the colour targets forget what an earlier draw read.
  const ResolvedTexture* texture = resolveId != 0 ? host_.resolvedTextures.FindById(resolveId) : nullptr;
  for (HostTarget* target : std::span(targets).first<kColorTargetCount>()) {
    if (!target) continue;
    target->resolveRead = texture ? resolveId : 0;
    target->resolveReadNumber = texture ? texture->resolveNumber : 0;
  }
}

void DrawStage::FollowView(const Command& command, const DrawTargets& targets, const DrawResult& result) {
  // Worked out before Begin, which changes the view state it depends on.
  const bool awaitedSecondHalf = settings_.view.maySpanTwoFrames && view_.continued && !view_.open && !view_.done;
  if (settings_.view.foundFromDraws && result.viewBegan) {
    view_.Begin();
    ViewCounts::Pairs& pairs = statistics_.view.pairs;
    if (awaitedSecondHalf) ++(result.depthWrite ? pairs.beganWritingDepth : pairs.beganTestingDepth);
    RecordViewTargets(command, targets);
  } else if (InViewWithFeatures()) {
    RecordViewTargets(command, targets);
  } else if (awaitedSecondHalf && result.perspective && HasOutputSize(targets[0]) && targets[kDepthTargetSlot]) {
    NoteDrawBeforeView(result);
  }
}

void DrawStage::NoteDrawBeforeView(const DrawResult& result) {
  ++statistics_.view.pairs.drawsBeforeView;
  if (!drawBeforeViewLog_.Take()) return;
  rex::LogInfo(
      "[lumabridge] a second frame's 3D draw into the scene before its view (D159, not jittered): primitive {:#x}, {} "
      "vertices, depth test {}, depth write {}",
      static_cast<uint32_t>(Initiator().primitiveType), uint32_t{Initiator().indexCount}, result.depthTest,
      result.depthWrite);
}

void DrawStage::RecordViewTargets(const Command& command, const DrawTargets& targets) {
  // A draw to another size, or one without depth, leaves the earlier entry in place, so the view
  // keeps its last fitting targets.
  if (HasOutputSize(targets[0])) view_.color = {targets[0], targets_.Surface(command, 0)};
  if (HostTarget* depth = targets[kDepthTargetSlot]) view_.depth = {depth, targets_.Surface(command, kDepthTargetSlot)};
}

bool DrawStage::InViewWithFeatures() const {
  const ViewSettings& features = settings_.view;
  return view_.open && (features.scaled || features.upscaler || features.ambientOcclusion || features.mipBias != 0);
}

bool DrawStage::HasOutputSize(const HostTarget* target) const {
  // Compares the guest's size, so the answer does not depend on the scale of the host target.
  return target && settings_.IsOutputSize(target->guestWidth, target->guestHeight);
}

// Read afresh at each call: it describes the current draw only because the executor applies the
// command's register changes before dispatching it.
reg::DrawInitiator DrawStage::Initiator() const { return registers_.Get<reg::VGT_DRAW_INITIATOR>(); }

}  // namespace lumabridge::renderer
