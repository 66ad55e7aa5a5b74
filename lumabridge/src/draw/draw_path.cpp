// The draw path as an object: its set-up, its frame end, uploads ahead and its statistics.
#include "lumabridge/src/draw/draw_path.h"

#include <utility>

#include <Diligent/fence.h>
#include <Diligent/render_device.h>
#include <rex/logging.h>

#include "lumabridge/src/capture/program_store.h"
#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/draw/translation/bits.h"
#include "lumabridge/src/flags.h"
#include "lumabridge/src/record_queue.h"
#include "lumabridge/src/resources/resolved_textures.h"

// Holds the draw path's parts together over their lifetime, while the draws themselves are
// translated elsewhere. The constructor ties the parts to one another, and Initialize readies them
// in the order in which they need each other. EndFrame then closes each frame, opens the next one
// for textures and thins out binding sets; whenever sets have gone, the remembered bound state
// goes too. The destructor waits for recorded work before the members vanish. Statistics are
// gathered from the parts, some taken and reset, others read as they stand.
REX_DEFINE_FLAG(std::string, lumabridge_alpha_to_coverage, "auto", lumabridge::kFlagCategory,
                "Alpha to coverage on targets without MSAA (D69, D114, D138): auto = blend on surfaces the game draws "
                "with MSAA, dither on those it draws at 1x; blend = the colour blended by its alpha, depth written "
                "where the alpha is at least 0.5 (close to the game's MSAA); dither = the shader's 2x2 pattern, as on "
                "the console without MSAA, which needs the GPU's sample rate shading (without it alpha to coverage is "
                "off there)");

namespace lumabridge {
namespace {

using namespace rex::graphics;

// Above so many binding sets, those not used in the last few frames go at once.
constexpr uint32_t kMostBindingSets = 16384;
constexpr uint64_t kCrowdedBindingSetAge = 8;
// Otherwise whatever was not used for this many frames goes, every so many frames.
constexpr uint64_t kReleasePeriod = 600;

}  // namespace

// Members are built in the order of their declaration in the class, which this list follows: the
// mirror of guest memory comes before the textures and primitives that refer to it, and the
// bindings come before the constants. The device must already have its record queue, which is
// dereferenced here.
DrawPath::DrawPath(const Environment& environment)
    : device_(environment.device),
      registers_(environment.registers),
      resolvedTextures_(environment.resolvedTextures),
      renderScale_(environment.renderScale),
      guestMemory_(environment.memory, device_.renderDevice, *device_.recordQueue),
      guestTextures_(registers_, guestMemory_, resolvedTextures_, device_.renderDevice, *device_.recordQueue),
      primitives_(registers_, guestMemory_, device_.renderDevice, *device_.recordQueue),
      context_(*device_.recordQueue),
      drawBindings_(device_.renderDevice, resolvedTextures_, guestTextures_),
      constants_(environment.profile, registers_, renderScale_, drawBindings_, context_) {}

DrawPath::~DrawPath() {
  // Recorded operations point at the members.
  device_.recordQueue->Sync();
  // The resolved textures outlive this object, so the pointer that Initialize gave them must be
  // withdrawn before the mirror is destroyed.
  resolvedTextures_.SetGuestMemory(nullptr);
}

// Stops at the first part that fails and undoes nothing; the resolved textures may by then already
// point at the mirror, which the destructor takes back.
bool DrawPath::Initialize(const std::filesystem::path& storageBase) {
  Diligent::IRenderDevice* gpu = device_.renderDevice;
  device_.recordQueue->Sync();
  if (!guestMemory_.Initialize()) return false;
  resolvedTextures_.SetGuestMemory(&guestMemory_);
  if (!primitives_.Initialize()) {
    rex::LogError("[lumabridge] could not initialize primitive processing");
    return false;
  }
  // The chain stops at the first failure, so the constants come last, and only once the shader
  // cache, textures and bindings are ready.
  if (!shaderCache_.Initialize(gpu, renderScale_, REX_FLAG(lumabridge_scale_in_constants), /*threadCount=*/0) ||
      !guestTextures_.Initialize() || !drawBindings_.Initialize() || !constants_.Initialize(gpu)) {
    return false;
  }
  // EndFrame opens the later texture frames, but the first draws come before any EndFrame, so the
  // first one is opened here.
  BeginTextureFrame();
  // Needs the constants' buffers and the mirror's view, and so has to follow the set-up of both.
  pipelineCache_.Initialize(gpu, constants_.Buffers(guestMemory_.View()), device_.pipelineLibraries);
  motion_.Initialize(gpu, constants_.Buffers());
  if (!storageBase.empty()) files_.OpenStorage(gpu, storageBase);
  ChooseAlphaToCoverage();
  return true;
}

// Any other value, "auto" or a misspelt one, leaves the member at kBlendWithMsaa and logs the
// first meaning. The flag is read just once, during Initialize, so a later change has no effect on
// this object.
void DrawPath::ChooseAlphaToCoverage() {
  const std::string& mode = REX_FLAG(lumabridge_alpha_to_coverage);
  const char* meaning =
      "blended by alpha on surfaces with MSAA in the game (D69), the shader's 2x2 dither at 1x as on the console "
      "(D114)";
  if (mode == "blend") {
    alphaToCoverage_ = AlphaToCoverage::kBlend;
    meaning = "blended by alpha, depth where alpha >= 0.5 (D69)";
  } else if (mode == "dither") {
    alphaToCoverage_ = AlphaToCoverage::kDither;
    meaning = "the shader's 2x2 dither, as at 1x on the console";
  }
  rex::LogInfo("[lumabridge] alpha to coverage: {}", meaning);
}

// This is the executor's count and not the device's own `frameCounter`. The relaxed load gives the
// number alone and orders no other memory.
uint64_t DrawPath::Frame() const { return device_.displayFrameCounter.load(std::memory_order_relaxed); }

// The first number is one above the executor's count of ended frames: 42 when that stands at 41.
// The second comes from the fence, which takes the values of `frameCounter`, so the two follow
// different counters.
void DrawPath::BeginTextureFrame() { guestTextures_.BeginFrame(Frame() + 1, device_.frameFence->GetCompletedValue()); }

void DrawPath::ForgetBoundState() {
  bound_.Forget();
  constants_.ForgetUploads();
}

// With nothing kept it returns before touching any state. Otherwise the replay bypasses the stages
// of a normal draw, so the mirror is made readable here, as UploadGuestData does for those.
uint32_t DrawPath::DrawObjectMotion(Diligent::ITextureView* motionVectors, Diligent::ITextureView* depthStencil) {
  if (!motion_.AnyKept()) return 0;
  ForgetBoundState();
  guestMemory_.TransitionForDraw();
  return motion_.Replay(motionVectors, depthStencil);
}

void DrawPath::EndFrame(bool skipObjectMotionEnd) {
  files_.EndFrame();
  primitives_.ResetFrame();
  guestMemory_.EndFrame();
  BeginTextureFrame();
  drawBindings_.EndFrame();
  ReleaseUnusedBindings();
  motion_.EndFrame(skipObjectMotionEnd);
}

void DrawPath::ReleaseUnusedBindings() {
  const uint64_t frame = Frame();
  const uint32_t setsBefore = pipelineCache_.BindingSetCount();
  // At exactly 16384 sets nothing goes early; at 16385 those unused for 8 frames do. Age alone
  // decides, so the count can stay above the mark while the sets are in use.
  if (setsBefore > kMostBindingSets) {
    const uint32_t dropped = pipelineCache_.DropUnusedBindings(frame, kCrowdedBindingSetAge);
    // The quota is asked last, so that a pass which dropped nothing does not use up the one
    // warning.
    if (dropped != 0 && logs_.bindingSets.Take()) {
      rex::LogWarning(
          "[lumabridge] frame {}: over {} binding sets kept; {} not used in {} frames dropped (D111, logged once)",
          frame, kMostBindingSets, dropped, kCrowdedBindingSetAge);
    }
  }
  // Runs at frames 600, 1200 and so on. Something last used in frame 601 is only 599 frames old at
  // 1200 and stays until 1800, so it may be held for almost two periods.
  if (frame % kReleasePeriod == 0) {
    const PipelineCache::Released released = pipelineCache_.ReleaseTextures(frame, kReleasePeriod);
    if (released.pipelines != 0 || released.bindingSets != 0) {
      rex::LogInfo(
          "[lumabridge] frame {0}: {2} pipelines not drawn in {1} frames let go of their textures, {3} binding sets "
          "not used in {1} frames dropped (D111); {4} textures only they held freed ({5} MB)",
          frame, kReleasePeriod, released.pipelines, released.bindingSets, released.textures, released.bytes >> 20);
    }
  }
  // Nothing in between creates sets, so an equal count means that none went. Otherwise the set
  // remembered as bound may be among the dropped ones, and the next draw must bind afresh.
  if (pipelineCache_.BindingSetCount() == setsBefore) return;
  binder_.ForgetBindingSet();
  bound_.Forget();
}

// The registers are the caller's, perhaps those of a draw still to come, and not `registers_`.
// Both early returns come before anything is appended, so on false the list is unchanged.
bool DrawPath::CollectDrawRanges(const CapturedProgram& vertexProgram, const RegisterFile& registers,
                                 std::vector<Range>& ranges) {
  if (vertexProgram.microcode.empty()) return false;
  const SpirvShader* shader = shaders_.FindShader(ShaderType::Vertex, vertexProgram.hash);
  if (!shader) return false;

  // Ranges that are empty or lie outside guest memory are left out without failing the draw.
  const auto collect = [&](uint32_t address, uint32_t length) {
    if (length != 0 && GuestMemory::Contains(address, length)) ranges.emplace_back(address, length);
  };
  ForEachVertexBuffer(*shader, registers,
                      [&](xenos::VertexFetch fetch) { collect(fetch.Address(), fetch.SizeBytes()); });
  const auto initiator = registers.Get<reg::VGT_DRAW_INITIATOR>();
  if (initiator.indexSource == xenos::IndexSource::Memory) {
    const uint32_t indexBytes = xenos::IndexBytes(initiator.indexFormat);
    // The base is rounded down to a whole index: with 16-bit indices 0x1003 becomes 0x1002, and
    // 300 of them make 600 bytes.
    collect(registers[reg::VGT_DMA_BASE] & ~(indexBytes - 1), initiator.indexCount * indexBytes);
  }
  return true;
}

// The batch opens even without ranges, which keeps it paired with EndRangeBatch. If the request
// fails, `batchIntact_` is false, and draws marked as uploaded ahead request their own data again.
void DrawPath::RequestRanges(std::span<const Range> ranges, uint32_t drawCount) {
  guestMemory_.BeginBatch();
  batchIntact_ = guestMemory_.RequestRanges(ranges);
  if (ranges.empty()) return;
  ++statistics_.uploadAheadBatches;
  statistics_.uploadAheadDraws += drawCount;
}

DrawStatistics DrawPath::TakeStatistics() {
  // Taking resets the draws' counters, so a second call within a frame would see only what came
  // after the first.
  DrawStatistics taken = std::exchange(statistics_, {});

  const UploadStatistics uploads = guestMemory_.TakeUploadStatistics();
  // Added and not assigned, because UploadGuestData has already counted the primitives' uploads in
  // this field.
  taken.uploadCopies += uploads.uploads;
  taken.copiesWithoutBarrier = static_cast<uint32_t>(uploads.uploadsWithoutTransition);
  taken.uploadedBytes = uploads.uploadedBytes;
  taken.unchangedBytes = uploads.unchangedBytes;
  taken.comparedBytes = uploads.comparedBytes;
  // This and the next are levels at this moment, not counts since the last call.
  taken.unwatchedPages = guestMemory_.UnwatchedPages();
  taken.cpuCopyBytes = guestMemory_.CpuCopyBytes();

  const DrawBindings::KindCounts textures = drawBindings_.TakeFrameCounts();
  taken.texturesResolved = textures[DrawBindings::kResolved];
  taken.texturesGuest = textures[DrawBindings::kGuest];
  taken.texturesPlaceholder = textures[DrawBindings::kPlaceholder];
  taken.texturesPlaceholderOtherDimension = textures[DrawBindings::kOtherDimension];
  taken.bindingsSet += pipelineCache_.TakeVariablesSet();
  taken.bindingSetsKept = pipelineCache_.BindingSetCount();

  const ShaderCache::Statistics shaders = shaderCache_.TakeStatistics();
  taken.shaderAnalyses = shaders.analyses;
  taken.translationsMade = shaders.jobs;
  taken.pipelinesCreated = pipelineCache_.TakeCreationTiming();
  return taken;
}

// Resets nothing, unlike TakeStatistics. The designated initializers must keep the order of the
// fields in DrawPathTotals.
DrawPathTotals DrawPath::Totals() const {
  const GuestTextures::Statistics& textures = guestTextures_.GetStatistics();
  return {.shaders = shaderCache_.ShaderCount(),
          .pipelines = pipelineCache_.PipelineCount(),
          .specializedShaders = shaderCache_.SpecializedCount(),
          .specializedPipelines = pipelineCache_.SpecializedCount(),
          .textureLoads = textures.loads,
          .textureLoadBytes = textures.loadBytes,
          .textureLoadsSkipped = textures.loadsSkipped,
          .texturesNotCreated = textures.notCreated,
          .hostTextures = textures.hostTextures,
          .hostTextureBytes = textures.hostTextureBytes};
}

// Looks at the first colour target only, and at its colour factors, not those for alpha. Source
// times one plus destination times zero is just the source, so 0.3 drawn over 0.8 gives 0.3: that
// replaces and does not count as blending.
bool DrawBlendsColor(const RegisterFile& registers) {
  const reg::DepthControl depth = GetNormalizedDepthControl(registers);
  const reg::BlendControl blend = registers.BlendControl(0);
  const bool replaces = blend.colorSource == xenos::BlendFactor::One &&
                        blend.colorDestination == xenos::BlendFactor::Zero && blend.colorOp == xenos::BlendOp::Add;
  return depth.depthEnable && !depth.depthWrite && registers.ColorMask(0) != 0 && !replaces;
}

}  // namespace lumabridge
