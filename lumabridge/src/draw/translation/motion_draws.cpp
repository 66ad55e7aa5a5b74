/*
 * Finds the draws whose vertex constants changed since the last frame and draws them again as
 * motion vectors. Consider looks a draw up by its key, gives the projection matrices of both
 * frames to the camera vote, and may copy the draw's state into kept_ and keptConstants_.
 * CloseVote then fixes camera_, and Replay issues the kept draws except those whose reprojection
 * follows that camera. CloseVote has to come before Replay, which would otherwise compare with an
 * earlier view's camera. EndFrame drops whatever is still kept.
 */
#include "lumabridge/src/draw/translation/motion_draws.h"

#include <rex/logging.h>
#include <xxhash.h>

#include <algorithm>
#include <utility>

#include "lumabridge/shaders.h"
#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;
using namespace rex::graphics;

namespace {

constexpr double kSameMotionPixels = 0.1;
constexpr uint32_t kVotesToTrust = 8;

// Tells an object's draw from the others, and stays the same from frame to frame.
uint64_t ObjectKey(const HostDraw& draw, const RegisterFile& registers) {
  // One 8-byte and four 4-byte members fill 24 bytes without padding. A member that left a gap
  // would bring undefined bytes into the hash, and the key would no longer be the same from frame
  // to frame.
  const struct {
    uint64_t vertexProgram;
    uint32_t firstVertexBase, indexBase, guestCount, indexBufferType;
  } identity{draw.vertexShader->Hash(), draw.firstVertexBase, registers[reg::VGT_DMA_BASE],
             draw.primitive.guestVertexCount, static_cast<uint32_t>(draw.primitive.indexBufferType)};
  return XXH3_64bits(&identity, sizeof(identity));
}

template <typename T>
std::span<const std::byte> BytesOf(const T& value) {
  // The bytes are a view of `value`, not a copy, so a temporary may be passed only within the
  // expression that uses them.
  return std::as_bytes(std::span(&value, 1));
}

}  // namespace

void MotionDraws::Initialize(IRenderDevice* device, const PipelineCache::Buffers& buffers) {
  device_ = device;
  buffers_ = buffers;
}

void MotionDraws::Consider(const HostDraw& draw, const VertexConstants& constants, const SystemConstants& system) {
  const DrawRequest& request = draw.request;
  if (!draw.description.depthWrite || constants.values.empty()) return;
  // Follows measures motion in pixels of this size, so it is set before the tests further down.
  viewWidth_ = request.outputWidth;
  viewHeight_ = request.outputHeight;

  const ObjectMotion::LastDraw last =
      objects_.Match(ObjectKey(draw, registers_), constants.values, constants.registers);
  if (!last.found) return;
  ++statistics_.motionMatched;
  // Adds one or zero, as `changed` is a flag.
  statistics_.motionMoved += last.changed;

  const std::optional<MatrixPlace> place =
      request.recordViewDraws ? FindProjectionInConstants(constants.values, constants.registers) : std::nullopt;
  // The place is looked for in this frame's constants only, and both frames' matrices are read
  // from it. Draws that did not change vote as well, since this comes before the test of
  // `changed`. Null without a place.
  const Matrix4* reprojection =
      place ? vote_.Add(MatrixFromConstants(constants.values, *place), MatrixFromConstants(last.constants, *place))
            : nullptr;
  // A motion pipeline has no textures bound.
  if (!last.changed || !request.objectMotion || !draw.vertexShader->Analysis().textureBindings.empty()) return;

  // A draw whose one matrix holds the camera too changes whenever the camera moves (D120).
  if (reprojection &&
      objects_.SameRows(constants.values, last.constants, place->position, place->position + MatrixPlace::kRegisters) &&
      FollowsLeadingVote(*reprojection)) {
    ++statistics_.motionCameraDraws;
    return;
  }
  KeepMotionDraw(draw, constants.values, last.constants, system, reprojection);
}

bool MotionDraws::FollowsLeadingVote(const Matrix4& reprojection) const {
  const std::optional<CameraVote::Outcome> leader = vote_.Result();
  // The leader needs at least 8 votes, and these must be at least half of the draws: 8 of 16 will
  // do, but 8 of 17 or 5 of 5 will not. A few early draws therefore cannot decide what the camera
  // did.
  return leader && leader->votes >= kVotesToTrust && 2 * leader->votes >= leader->draws &&
         Follows(leader->mean, reprojection);
}

bool MotionDraws::Follows(const Matrix4& camera, const Matrix4& reprojection) const {
  return SameCamera(reprojection, camera, viewWidth_, viewHeight_, kSameMotionPixels);
}

std::optional<CameraVote::Outcome> MotionDraws::CloseVote() {
  // Read before Reset, which starts the next view's vote. Without an outcome camera_ becomes
  // empty, so that no older view's motion stays in it.
  const std::optional<CameraVote::Outcome> outcome = vote_.Result();
  vote_.Reset();
  camera_ = outcome ? std::optional(outcome->mean) : std::nullopt;
  return outcome;
}

// Copies all that a replay needs, because the registers and the constants change with the draws
// that follow. A draw without a ready pipeline is not kept.
void MotionDraws::KeepMotionDraw(const HostDraw& draw, ObjectMotion::Constants current, ObjectMotion::Constants last,
                                 const SystemConstants& system, const Matrix4* reprojection) {
  PipelineCache::Entry* pipeline = ReadyPipelineFor(draw);
  if (!pipeline) return;

  Kept& kept = kept_.emplace_back();
  kept.pipeline = pipeline;
  // An index and not a pointer, since keptConstants_ may move as it grows. With 20 constants, the
  // first draw takes places 0 to 39, this frame's and then the last's, and the next draw starts at
  // 40. Both spans must have the same length, because only one count is stored.
  kept.firstConstant = keptConstants_.size();
  kept.constantCount = last.size();
  kept.viewport = draw.viewport;
  kept.scissor = draw.scissor;
  kept.call = draw.call;
  if (reprojection) kept.reprojection = *reprojection;
  kept.system = system;
  std::copy_n(&registers_.values[reg::SHADER_CONSTANT_BOOL_000_031], kept.boolLoop.size(), kept.boolLoop.begin());
  std::copy_n(&registers_.values[reg::SHADER_CONSTANT_FETCH_00_0], kept.fetch.size(), kept.fetch.begin());
  keptConstants_.insert(keptConstants_.end(), current.begin(), current.end());
  keptConstants_.insert(keptConstants_.end(), last.begin(), last.end());
}

// Null while the shader or the pipeline is being made: the object has the camera's motion until then.
PipelineCache::Entry* MotionDraws::ReadyPipelineFor(const HostDraw& draw) {
  // Comes first because without the pixel shader there is no use in asking for a vertex shader.
  // `pending` is not read: a shader in the making and a failed one both give null here.
  IShader* pixelShader = PixelShader();
  bool pending = false;
  IShader* vertexShader = pixelShader ? shaders_.GetMotion(*draw.vertexShader, draw.keys.vertex, pending) : nullptr;
  if (!vertexShader) return nullptr;

  bool created = false;
  PipelineCache::Entry* entry = pipelines_.Get(MotionDescription(draw.description, vertexShader, pixelShader),
                                               *draw.vertexShader, nullptr, &created, PipelineCache::Kind::kMotion);
  if (created) files_.NoteMotionPipeline();
  // An entry can exist before its pipeline is usable, so it is asked each time.
  return entry && pipelines_.Ready(*entry) ? entry : nullptr;
}

IShader* MotionDraws::PixelShader() {
  // The first call passes this line and makes the shader. Later calls return what came of it, even
  // null, so a failure is logged once and not for each draw.
  if (std::exchange(pixelShaderTried_, true)) return pixelShader_;
  pixelShader_ = MakeShader(device_, GlslStage::kFragment, shaders::kObjectMotionFrag, "Lumabridge motion PS");
  if (!pixelShader_) rex::LogError("[lumabridge] object motion: the motion pixel shader could not be created");
  return pixelShader_;
}

uint32_t MotionDraws::Replay(ITextureView* motionVectors, ITextureView* depthStencil) {
  // Returning here leaves the kept draws in place until EndFrame or a later call.
  if (!motionVectors || !depthStencil || kept_.empty()) return 0;
  context_.SetRenderTargets({.colors = {motionVectors}, .depth = depthStencil, .colorCount = 1});

  uint32_t replayed = 0;
  for (const Kept& kept : kept_) {
    if (kept.reprojection && camera_ && Follows(*camera_, *kept.reprojection)) {
      ++statistics_.motionCameraDraws;
    } else {
      ReplayOne(kept);
      ++replayed;
    }
  }
  statistics_.motionDraws += replayed;
  // Recorded work does not point into these lists: Write has copied the constants, and the
  // recorded bindings refer to the pipeline's entry, not to the Kept that names it.
  ForgetKept();
  return replayed;
}

void MotionDraws::ReplayOne(const Kept& kept) {
  const auto constants = std::span(keptConstants_).subspan(kept.firstConstant, 2 * kept.constantCount);
  const Viewport& viewport = kept.viewport;
  // The same shader constants as they are now and as they were last frame, from the two halves of
  // the draw's range.
  context_.Write(kept.pipeline->Vertex().floatConstants, std::as_bytes(constants.first(kept.constantCount)));
  context_.Write(kept.pipeline->previousFloatConstants, std::as_bytes(constants.last(kept.constantCount)));
  context_.Write(buffers_.systemConstants, BytesOf(kept.system));
  context_.Write(buffers_.boolLoopConstants, BytesOf(kept.boolLoop));
  context_.Write(buffers_.fetchConstants, BytesOf(kept.fetch));
  // Clip space is two units wide and high, so half the viewport turns a distance there into
  // pixels, with y turned downwards: 1280 by 720 gives 640 and -360. The zeros fill up 16 bytes.
  context_.Write(buffers_.motionConstants,
                 BytesOf(std::array{viewport.Width * 0.5f, viewport.Height * -0.5f, 0.0f, 0.0f}));

  context_.SetPipelineState(kept.pipeline->pipeline);
  // With `changed` false nothing would be committed, as no texture here could call for a
  // transition.
  context_.CommitPipelineBindings(*kept.pipeline, /*changed=*/true);
  context_.SetViewport(kept.viewport);
  context_.SetScissor(kept.scissor);
  context_.Issue(kept.call);
}

void MotionDraws::EndFrame(bool viewContinues) {
  // Done even when the view continues, so that draws which were never replayed do not turn up in a
  // later frame.
  ForgetKept();
  if (!viewContinues) objects_.EndFrame();
}

void MotionDraws::ForgetKept() {
  // Cleared together, since each firstConstant is an index into the other list.
  kept_.clear();
  keptConstants_.clear();
}

}  // namespace lumabridge
