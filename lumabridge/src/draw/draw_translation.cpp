// The road of one guest draw to one host draw.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include <Diligent/render_device.h>
#include <rex/logging.h>

#include "lumabridge/src/capture/program_store.h"
#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/draw/draw_path.h"
#include "lumabridge/src/draw/stopwatch.h"
#include "lumabridge/src/draw/translation/bits.h"
#include "lumabridge/src/flags.h"

// Takes one guest draw through a fixed chain of stages to recorded host commands. Draw gives the
// registers a host-like shape while it runs, and passes along a HostDraw that the stages fill in
// for those after them: shaders, primitive, translations, targets, pipeline and placement. A stage
// that gives false ends the chain. Only after the last of them are textures requested, guest data
// uploaded, constants filled and resources bound, and then Record issues the draw. Translations
// and pipeline share one PipelineWait, and so a single time limit.
REX_DEFINE_FLAG(int32_t, lumabridge_draw_log, 0, lumabridge::kFlagCategory,
                "Bring-up: log the first N draws Lumabridge processes (primitive, indices, shaders)");

namespace lumabridge {

// One draw's wait for its translations and its pipeline together (D101).
class PipelineWait {
 public:
  explicit PipelineWait(bool allowed) : allowed_(allowed) {}

  // Sleeps until it is worth asking again; false when the draw may not wait, or no longer.
  [[nodiscard]] bool Pause() {
    if (!allowed_) return false;
    // The clock starts at the first pause, so a draw that finds everything ready has no waiting
    // time at all. It is never restarted: 1000 ms spent on translations leave 2000 ms for the
    // pipeline.
    if (!clock_) clock_.emplace();
    if (clock_->Milliseconds() >= kLongestMs) return false;
    std::this_thread::sleep_for(kPause);
    return true;
  }

  // Nothing when the draw never waited.
  [[nodiscard]] std::optional<double> Milliseconds() const {
    return clock_ ? std::optional(clock_->Milliseconds()) : std::nullopt;
  }

 private:
  static constexpr double kLongestMs = 3000;
  static constexpr std::chrono::microseconds kPause{200};

  const bool allowed_;
  std::optional<Stopwatch> clock_;
};

namespace {

using namespace rex::graphics;

constexpr double kShortestLoggedWaitMs = 50;
constexpr uint32_t kWholeWindow = 8192;
constexpr float kLargestViewport = 16384;

// While it lives, the registers describe the host's targets: one sample a pixel, and for a tiled pass, which the host
// draws in one go, a window that covers every tile.
class HostShapedRegisters {
 public:
  HostShapedRegisters(RegisterFile& registers, bool fullWindow) : registers_(registers) {
    // All four are saved even if only the first will change, so the destructor needs no knowledge
    // of `fullWindow`. This has to come before the first write.
    std::ranges::transform(kChanged, saved_.begin(), [&](reg::Register number) { return registers[number]; });
    auto surface = registers.Get<reg::RB_SURFACE_INFO>();
    surface.msaa = xenos::MsaaSamples::One;
    registers.Set<reg::RB_SURFACE_INFO>(surface);
    if (!fullWindow) return;

    // The game's offset-disable bit is carried over; the rest of the corner becomes zero, so that
    // the window starts at the origin.
    const uint32_t offsetDisabled = registers.Get<reg::PA_SC_WINDOW_SCISSOR_TL>().windowOffsetDisable;
    registers.Set<reg::PA_SC_WINDOW_OFFSET>({});
    registers.Set<reg::PA_SC_WINDOW_SCISSOR_TL>(reg::WindowScissorCorner{.windowOffsetDisable = offsetDisabled});
    // Reaches beyond the target's width if need be; PlaceOnTarget later cuts the scissor's width
    // down to the target.
    registers.Set<reg::PA_SC_WINDOW_SCISSOR_BR>(reg::WindowScissorCorner{.x = kWholeWindow, .y = kWholeWindow});
  }

  ~HostShapedRegisters() {
    // Writes the raw values back however Draw is left, including when a stage drops the draw.
    for (size_t index = 0; index < kChanged.size(); ++index) registers_[kChanged[index]] = saved_[index];
  }

  // A copy would write the saved values back a second time, perhaps over newer ones.
  HostShapedRegisters(const HostShapedRegisters&) = delete;
  HostShapedRegisters& operator=(const HostShapedRegisters&) = delete;

 private:
  // Whatever register the constructor writes must be listed here, or its change would remain in
  // the game's register file.
  static constexpr std::array kChanged{reg::RB_SURFACE_INFO, reg::PA_SC_WINDOW_OFFSET, reg::PA_SC_WINDOW_SCISSOR_TL,
                                       reg::PA_SC_WINDOW_SCISSOR_BR};

  RegisterFile& registers_;
  std::array<uint32_t, kChanged.size()> saved_;
};

bool HasMicrocode(const CapturedProgram* program) { return program && !program->microcode.empty(); }

// Zero stands for a draw without a pixel shader, both in the log and in what is noted about a new
// pipeline.
uint64_t HashOf(const SpirvShader* shader) { return shader ? shader->Hash() : 0; }

// The draw's indices as they were at the call, if it brought them along.
std::span<const uint8_t> CapturedIndices(const RegisterFile& registers, std::span<const Copy> copies) {
  // Only a copy that starts exactly at the index base matches. The span refers to the request's
  // bytes without owning them, and is empty when no copy fits.
  for (const Copy& copy : copies) {
    if (copy.guestAddress == registers[reg::VGT_DMA_BASE]) return {copy.bytes, copy.length};
  }
  return {};
}

// In the smallest steps of the guest's depth format; those of its float format count as eight of the host's.
int32_t DepthBias(float offset, xenos::DepthTargetFormat format) {
  constexpr float kFixedSteps = (1 << 24) - 1;
  constexpr float kFloatSteps = 1 << 21;
  constexpr float kFarBeyondRange = 1 << 30;
  // Rounding up keeps a tiny offset from vanishing. An offset of 0.0001 is 1677.7 fixed steps and
  // gives 1678; in the float format it is 209.7 steps, rounded to 210 and times eight 1680.
  const float steps = format == xenos::DepthTargetFormat::D24S8 ? std::ceil(std::abs(offset) * kFixedSteps)
                                                                : std::ceil(std::abs(offset) * kFloatSteps) * 8;
  // The limit is applied before the cast, as converting a float that does not fit an int32_t is
  // undefined. The sign, dropped for the rounding, returns here, so -0.0001 gives -1678 in the
  // fixed format.
  return static_cast<int32_t>(std::copysign(std::min(steps, kFarBeyondRange), offset));
}

// Needs `draw.reference`, so SelectTargets calls it once that is set.
void SetDepthBias(const RegisterFile& registers, HostDraw& draw) {
  constexpr float kSlopeUnit = 1.0f / 16;
  const auto [scale, offset] = GetPolygonOffset(registers, draw.state.polygonal);
  const Scale target = draw.reference->scale;
  draw.state.depthBias = DepthBias(offset, registers.Get<reg::RB_DEPTH_INFO>().format);
  // On a target twice as large depth changes half as much from pixel to pixel, so the factor grows
  // with the scale: a guest value of 16 gives 1 at scale 1 and 2 at scale 2.
  draw.state.slopeScaledDepthBias = scale * kSlopeUnit * std::max(target.x, target.y);
}

// Requires a pixel shader, whose analysis tells which targets it writes.
void SelectColorTargets(const RegisterFile& registers, HostDraw& draw) {
  draw.state.colorMask = GetNormalizedColorMask(registers, draw.pixelShader->Analysis().writtenColorTargets);
  for (uint32_t slot = 0; slot < kColorTargetCount; ++slot) {
    const HostTarget* target = draw.request.targets[slot];
    // The mask has four bits a slot. With 0xF0 only slot 1 is taken, which makes the colour count
    // 2 and leaves slot 0 without a view.
    if (!target || ((draw.state.colorMask >> (4 * slot)) & Diligent::COLOR_MASK_ALL) == 0) continue;
    draw.views.colors[slot] = target->targetView;
    draw.views.colorCount = slot + 1;
    draw.state.colorFormats[slot] = target->format;
    draw.state.sampleCount = target->samples;
    // The first target actually written becomes the reference, whose size and scale later place
    // the draw.
    if (!draw.reference) draw.reference = target;
  }
}

void LogWait(double milliseconds, const DrawTargets& targets) {
  // Dereferences the find's result unchecked, so there must be at least one target. AwaitPipeline
  // can rely on this because SelectTargets has already turned away draws without any.
  const HostTarget& target = **std::ranges::find_if(targets, [](const HostTarget* each) { return each != nullptr; });
  rex::LogInfo("[lumabridge] a draw waited {:.0f} ms for its pipeline (D101): target {}x{}{}, drawn on {} frames",
               milliseconds, target.guestWidth, target.guestHeight, target.depth ? " depth" : "", target.framesInRow);
}

// In guest pixels.
uint32_t LargestViewport(uint32_t hostLimit, float scale) {
  // A host limit of 16384 at scale 2 leaves 8192 guest pixels. Scales below one count as one, so a
  // reduced target does not raise the limit.
  return static_cast<uint32_t>(
      std::clamp(static_cast<float>(hostLimit) / std::max(scale, 1.0f), 1.0f, kLargestViewport));
}

Diligent::Viewport HostViewport(const ViewportInfo& guest, Scale scale) {
  return {.TopLeftX = static_cast<float>(guest.rect.x) * scale.x,
          .TopLeftY = static_cast<float>(guest.rect.y) * scale.y,
          .Width = static_cast<float>(guest.rect.width) * scale.x,
          .Height = static_cast<float>(guest.rect.height) * scale.y,
          .MinDepth = guest.minDepth,
          .MaxDepth = guest.maxDepth};
}

Diligent::Rect HostScissor(const PixelRect& guest, Scale scale) {
  // Both edges are converted, not the width. At scale 1.5 a scissor from 3 to 6 and its neighbour
  // from 6 to 9 pass the same coordinate for their common edge, so they meet without gap or
  // overlap.
  return {HostCoordinate(guest.x, scale.x), HostCoordinate(guest.y, scale.y),
          HostCoordinate(guest.x + guest.width, scale.x), HostCoordinate(guest.y + guest.height, scale.y)};
}

}  // namespace

DrawResult DrawPath::Draw(const DrawRequest& request) {
  ++statistics_.draws;
  if (request.forgetBoundState) ForgetBoundState();

  // Reads the game's sample count before the next line sets it to one. In the other order
  // BlendsByAlpha would see every surface as 1x, and the automatic mode would never blend.
  HostDraw draw{request, registers_.Get<reg::RB_SURFACE_INFO>().msaa};
  const HostShapedRegisters shaped(registers_, request.tiling);
  DrawResult result;
  if (DrawInternal(draw, result)) ++statistics_.drawn;
  // Taken for a dropped draw as well, so that what it read is not credited to the next one.
  result.resolveRead = drawBindings_.TakeResolveRead();
  return result;
}

bool DrawPath::DrawInternal(HostDraw& draw, DrawResult& result) {
  // Noted before the first stage, so that uploads caused by any of them count when UploadGuestData
  // compares.
  const uint64_t uploadsBefore = guestMemory_.UploadCount();
  PipelineWait wait(draw.request.waitForPipeline);
  if (!FindShaders(draw) || !ProcessPrimitive(draw) || !FindTranslations(draw, wait) || !SelectTargets(draw) ||
      !FindPipeline(draw) || !AwaitPipeline(draw, wait) || !PlaceOnTarget(draw)) {
    return false;
  }

  // The mask comes from FindShaders and holds the fetches of the vertex shader and, where it is
  // needed, the pixel shader.
  guestTextures_.RequestTextures(draw.textureMask);
  const bool sameBindings = binder_.Begin(draw, LodBias(draw));
  UploadGuestData(draw, uploadsBefore);
  constants_.FillSystemConstants(draw, sameBindings);
  // The choice of a specialized pipeline reads the system constants, so they must be filled by
  // now.
  Diligent::IPipelineState* pipeline = variants_.SpecializedPipeline(draw, constants_.System());
  constants_.Upload(draw, Frame());
  // A failure here still drops the draw before anything of it is recorded, though its guest data
  // is already uploaded.
  if (!binder_.Bind(Frame())) return Fail();

  const bool jittered = view_.Follow(draw, constants_.KeptVertexConstants(), result);
  Record(draw, pipeline);
  // Object motion is considered only for draws that the view tracker reports as jittered.
  if (jittered) motion_.Consider(draw, constants_.KeptVertexConstants(), constants_.System());
  return true;
}

bool DrawPath::Fail() {
  ++statistics_.failed;
  return false;
}

// Unlike Fail, this is for a draw whose shaders or pipeline are merely not ready yet; the same
// draw may succeed in a later frame. A steady pass is counted a second time, in its own counter.
bool DrawPath::Skip(const HostDraw& draw, uint32_t& counter) {
  ++counter;
  if (draw.request.skipUntilReady) ++statistics_.steadyPassesNotWaiting;
  return false;
}

bool DrawPath::FindShaders(HostDraw& draw) {
  const xenos::EdramMode mode = registers_.Get<reg::RB_MODECONTROL>().edramMode;
  const bool drawsColor = mode == xenos::EdramMode::ColorDepth;
  // Other modes, and draws without vertex microcode, are dropped without counting as failures.
  if ((!drawsColor && mode != xenos::EdramMode::DepthOnly) || !HasMicrocode(draw.request.vs)) return false;

  draw.vertexShader = UsableShader(ShaderType::Vertex, *draw.request.vs);
  if (!draw.vertexShader) return false;
  draw.textureMask = draw.vertexShader->Analysis().textureFetches;
  draw.state.polygonal = IsPrimitivePolygonal(registers_);
  if (!IsRasterizationPossible(registers_, draw.state.polygonal)) return false;
  // The draw goes on with no pixel shader, and SelectTargets will then consider depth alone.
  if (!drawsColor || !HasMicrocode(draw.request.ps)) return true;

  SpirvShader* pixelShader = UsableShader(ShaderType::Pixel, *draw.request.ps);
  if (!pixelShader) return false;
  // An unneeded pixel shader is left out along with its texture fetches. The test needs the
  // shader's analysis, so one that cannot be used drops the draw even if it would not have been
  // needed.
  if (IsPixelShaderNeeded(pixelShader->Analysis(), registers_)) {
    draw.pixelShader = pixelShader;
    draw.textureMask |= pixelShader->Analysis().textureFetches;
  }
  return true;
}

// Null has two causes: a shader that could not be had counts as failed, while one that exports to
// memory is only logged, within a quota for each type.
SpirvShader* DrawPath::UsableShader(ShaderType type, const CapturedProgram& program) {
  SpirvShader* shader = shaders_.GetShader(type, program);
  if (!shader) ++statistics_.failed;
  if (!shader || !shader->Analysis().exportsToMemory) return shader;
  if ((type == ShaderType::Vertex ? logs_.vertexMemoryExport : logs_.pixelMemoryExport).Take()) {
    rex::LogWarning("[lumabridge] a {} shader uses memory export: not supported yet", ShaderTypeName(type));
  }
  return nullptr;
}

bool DrawPath::ProcessPrimitive(HostDraw& draw) {
  ProcessedPrimitive& primitive = draw.primitive;
  if (!primitives_.Process(primitive, {UploadedAhead(draw), CapturedIndices(registers_, draw.request.copies)})) {
    if (logs_.primitiveProcessing.Take()) {
      rex::LogWarning("[lumabridge] primitive processing failed (primitive type {})",
                      static_cast<uint32_t>(primitive.guestPrimitiveType));
    }
    return Fail();
  }
  // Comes before the test for zero vertices, so empty draws are logged too. LogDraw itself
  // advances the counter: with the flag at 2, the first two draws processed are logged.
  if (drawsLogged_ < REX_FLAG(lumabridge_draw_log)) LogDraw(draw);
  // Nothing left to draw is no failure, so it is not counted as one.
  if (primitive.hostVertexCount == 0) return false;

  const std::optional<Diligent::PRIMITIVE_TOPOLOGY> topology = HostTopology(primitive.hostPrimitiveType);
  if (!topology) {
    if (logs_.hostPrimitive.Take()) {
      rex::LogWarning("[lumabridge] host primitive type {} not supported",
                      static_cast<uint32_t>(primitive.hostPrimitiveType));
    }
    return Fail();
  }
  draw.state.topology = *topology;
  const auto [indexBuffer, indexOffset] = primitives_.IndexBufferFor(primitive);
  const bool wide = primitive.hostIndexFormat == xenos::IndexFormat::Int32;
  draw.call = {indexBuffer, indexOffset, wide ? Diligent::VT_UINT32 : Diligent::VT_UINT16, primitive.hostVertexCount};
  return true;
}

void DrawPath::LogDraw(const HostDraw& draw) {
  const ProcessedPrimitive& primitive = draw.primitive;
  rex::LogInfo(
      "[lumabridge] draw {}: VGT_DRAW_INITIATOR {:08X} DMA base {:08X} size {:08X}; guest {} x{} -> host {} x{}, index "
      "buffer type {}, VS type {}, VS {:016X} PS {:016X}",
      ++drawsLogged_, registers_[reg::VGT_DRAW_INITIATOR], registers_[reg::VGT_DMA_BASE], registers_[reg::VGT_DMA_SIZE],
      static_cast<uint32_t>(primitive.guestPrimitiveType), primitive.guestVertexCount,
      static_cast<uint32_t>(primitive.hostPrimitiveType), primitive.hostVertexCount,
      static_cast<uint32_t>(primitive.indexBufferType), static_cast<uint32_t>(primitive.hostVertexShaderType),
      HashOf(draw.vertexShader), HashOf(draw.pixelShader));
}

bool DrawPath::FindTranslations(HostDraw& draw, PipelineWait& wait) {
  // Built once before the loop, as the registers do not change while the draw waits.
  draw.keys = ShaderKeysFor(shaderCache_.Translator(), registers_, *draw.vertexShader, draw.pixelShader,
                            draw.primitive.hostVertexShaderType);
  do {
    // Both translations are asked for before any pause, so neither has to wait for the other to
    // finish first. A null result that is pending means try again; one that is not pending means
    // it has failed for good.
    bool vertexPending = false;
    draw.state.vertexShader = shaders_.GetTranslation(*draw.vertexShader, draw.keys.vertex, vertexPending);
    if (!draw.state.vertexShader && !vertexPending) return Fail();

    bool pixelPending = false;
    if (draw.pixelShader) {
      draw.state.pixelShader = shaders_.GetTranslation(*draw.pixelShader, draw.keys.pixel, pixelPending);
      if (!draw.state.pixelShader && !pixelPending) return Fail();
    }
    if (!vertexPending && !pixelPending) return true;
  } while (wait.Pause());
  // Reached after the first round if the draw may not wait, otherwise when the time limit has
  // passed.
  return Skip(draw, statistics_.skippedForShader);
}

bool DrawPath::SelectTargets(HostDraw& draw) {
  if (draw.pixelShader) SelectColorTargets(registers_, draw);
  draw.state.depthControl = GetNormalizedDepthControl(registers_);
  // With both tests off the depth target is ignored, so its sample count or scale cannot get the
  // draw rejected.
  const bool usesDepth = draw.state.depthControl.depthEnable || draw.state.depthControl.stencilEnable;
  const HostTarget* depth = usesDepth ? draw.request.targets[kDepthTargetSlot] : nullptr;
  if (!draw.reference && !depth) {
    ++statistics_.withoutTargets;
    return false;
  }
  if (!draw.reference) {
    // A draw that writes depth alone is placed by its depth target and takes the sample count from
    // it.
    draw.reference = depth;
    draw.state.sampleCount = depth->samples;
  }
  // Compares guest sizes, so the render scale plays no part in what counts as the main view.
  draw.mainView = draw.reference->guestWidth == draw.request.outputWidth &&
                  draw.reference->guestHeight == draw.request.outputHeight;
  if (!depth) return true;

  // The pipeline state has a single sample count for colour and depth together.
  if (depth->samples != draw.state.sampleCount) {
    if (logs_.sampleCounts.Take()) rex::LogWarning("[lumabridge] color and depth targets with different sample counts");
    return Fail();
  }
  // Viewport and scissor are scaled once, by the reference's scale, which therefore has to suit
  // the depth target as well.
  if (depth->kind != draw.reference->kind) {
    if (logs_.targetScales.Take()) {
      rex::LogWarning(
          "[lumabridge] color and depth targets at different scales (one reduced, D49, a shadow map, D92, or a native "
          "reduced copy of the screen, D127)");
    }
    return Fail();
  }
  draw.views.depth = depth->targetView;
  draw.state.depthFormat = depth->format;
  SetDepthBias(registers_, draw);
  return true;
}

// In the automatic mode a surface with 4x in the game blends and one at 1x does not; with kDither
// the answer is false for both. `draw.gameMsaa` is used because the register already says one
// sample by now.
bool DrawPath::BlendsByAlpha(const HostDraw& draw) const {
  if (!draw.pixelShader || !registers_.Get<reg::RB_COLORCONTROL>().alphaToMask) return false;
  return alphaToCoverage_ == AlphaToCoverage::kBlend ||
         (alphaToCoverage_ == AlphaToCoverage::kBlendWithMsaa && draw.gameMsaa != xenos::MsaaSamples::One);
}

bool DrawPath::FindPipeline(HostDraw& draw) {
  // Part of the state that the description is made from, so it must be set before the next line.
  draw.state.blendByAlpha = BlendsByAlpha(draw);
  draw.description = DescribePipeline(registers_, draw.state, device_.renderDevice->GetDeviceInfo().Features);
  // Consecutive draws with an equal description reuse the last entry without a lookup, which
  // relies on the cache keeping entries in place. After a failed creation the pointer is null, so
  // the cache is asked again even for the same description.
  if (!lastPipeline_ || draw.description != lastDescription_) {
    bool created = false;
    lastDescription_ = draw.description;
    lastPipeline_ = pipelineCache_.Get(draw.description, *draw.vertexShader, draw.pixelShader, &created);
    if (created) {
      files_.NoteDrawPipeline(
          {draw.vertexShader->Hash(), draw.keys.vertex, HashOf(draw.pixelShader), draw.keys.pixel, draw.description});
    }
  }
  draw.pipeline = lastPipeline_;
  if (draw.pipeline) return true;
  if (logs_.pipelineCreation.Take()) {
    rex::LogWarning("[lumabridge] pipeline creation failed (more failures are not logged)");
  }
  return Fail();
}

bool DrawPath::AwaitPipeline(HostDraw& draw, PipelineWait& wait) {
  PipelineCache::Entry& pipeline = *draw.pipeline;
  // Readiness is tested first, so a finished pipeline never starts the clock. The body is empty
  // because Pause does the sleeping.
  while (!pipelineCache_.Ready(pipeline) && !pipeline.failed && wait.Pause()) {
  }
  // Includes time already spent in FindTranslations, and is recorded even if the pipeline did not
  // become ready in the end.
  if (const std::optional<double> milliseconds = wait.Milliseconds()) {
    statistics_.offscreenWaits.Add(*milliseconds);
    if (*milliseconds >= kShortestLoggedWaitMs) LogWait(*milliseconds, draw.request.targets);
  }
  if (pipeline.ready) return true;
  return pipeline.failed ? Fail() : Skip(draw, statistics_.skippedForPipeline);
}

bool DrawPath::PlaceOnTarget(HostDraw& draw) const {
  const HostTarget& target = *draw.reference;
  draw.guestViewport = GetHostViewportInfo(registers_, LargestViewport(device_.maxViewportWidth, target.scale.x),
                                           LargestViewport(device_.maxViewportHeight, target.scale.y),
                                           draw.pixelShader && draw.pixelShader->Analysis().writesDepth);
  // The pitch of a tiled pass is one tile's.
  PixelRect scissor = GetScissor(registers_, /*clampToSurfacePitch=*/!draw.request.tiling);
  if (draw.request.tiling) {
    // The inner minimum keeps the subtraction from going below zero. On a target 1280 wide, a
    // scissor from 1000 is cut to 280, and one from 1300 gets width 0 and drops the draw.
    scissor.width = std::min(scissor.width, target.guestWidth - std::min(scissor.x, target.guestWidth));
  }
  draw.viewport = HostViewport(draw.guestViewport, target.scale);
  draw.scissor = HostScissor(scissor, target.scale);
  return !draw.guestViewport.rect.Empty() && !scissor.Empty();
}

// A view drawn at a reduced scale samples the levels that it would at the render scale.
float DrawPath::LodBias(const HostDraw& draw) const {
  // At half the render scale the logarithm is -1, which selects one level finer and so makes up
  // for the smaller target. The request's own bias is added for the main view only.
  const HostTarget& target = *draw.reference;
  return (target.kind == TargetKind::Reduced ? std::log2(target.scale.x / renderScale_.x) : 0.0f) +
         (draw.mainView ? draw.request.mipBias : 0.0f);
}

void DrawPath::UploadGuestData(HostDraw& draw, uint64_t uploadsBefore) {
  ForEachVertexBuffer(*draw.vertexShader, registers_, [&](xenos::VertexFetch fetch) {
    // Keeps the first buffer's base, in words; zero means that none has been noted yet.
    if (draw.firstVertexBase == 0) draw.firstVertexBase = fetch.addressWords;
    if (!UploadedAhead(draw)) guestMemory_.RequestRange(fetch.Address(), fetch.SizeBytes());
  });
  // The render pass has been interrupted anyway, so the queued draws' data can come along.
  if (uploadAhead_ && guestMemory_.UploadCount() != uploadsBefore) uploadAhead_();

  // Last, since every request puts guest memory's present bytes into the mirror.
  for (const Copy& copy : draw.request.copies) {
    // Bytes that already match the mirror need no upload, and leave the batch intact.
    if (!guestMemory_.UploadIfChanged(copy.guestAddress, copy.bytes, copy.length)) continue;
    ++statistics_.inlineDataRestored;
    // The mirror no longer holds what the batch uploaded, so its remaining draws must request
    // their ranges themselves.
    batchIntact_ = false;
  }
  if (primitives_.Upload()) ++statistics_.uploadCopies;
  // Has to follow the last upload, so that the draw reads the mirror with all of them in place.
  guestMemory_.TransitionForDraw();
}

void DrawPath::Record(HostDraw& draw, Diligent::IPipelineState* pipeline) {
  bound_.SetRenderTargets(draw.views);
  bound_.SetPipelineState(pipeline);
  binder_.Commit(bound_);
  // Marks the cache's entry, even when `pipeline` is a specialized variant of it.
  draw.pipeline->lastDrawnFrame = Frame();
  bound_.SetViewportAndScissor(draw.viewport, draw.scissor);
  // The reference matters only to a stencil test, so it is left alone when there is none.
  if (draw.description.stencilEnable) context_.SetStencilRef(StencilRefMaskFor(registers_, draw.state).reference);
  // Blend constants are set with each draw and are not part of the pipeline's description here, so
  // draws that differ only in them can share a pipeline.
  context_.SetBlendFactors({registers_.Get<reg::RB_BLEND_RED>(), registers_.Get<reg::RB_BLEND_GREEN>(),
                            registers_.Get<reg::RB_BLEND_BLUE>(), registers_.Get<reg::RB_BLEND_ALPHA>()});
  context_.Issue(draw.call);
}

}  // namespace lumabridge
