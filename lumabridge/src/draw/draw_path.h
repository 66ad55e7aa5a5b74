#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <rex/cvar.h>

#include "lumabridge/src/draw/draw_request.h"
#include "lumabridge/src/draw/draw_statistics.h"
#include "lumabridge/src/draw/translation/draw_constants.h"
#include "lumabridge/src/draw/translation/motion_draws.h"
#include "lumabridge/src/draw/translation/pipeline_variants.h"
#include "lumabridge/src/draw/translation/resource_binder.h"
#include "lumabridge/src/draw/translation/shader_lookup.h"
#include "lumabridge/src/draw/translation/view_tracker.h"
#include "lumabridge/src/resources/guest_memory.h"
#include "lumabridge/src/resources/guest_textures.h"
#include "lumabridge/src/resources/primitives.h"

REX_DECLARE_FLAG(int32_t, lumabridge_draw_log);
REX_DECLARE_FLAG(std::string, lumabridge_alpha_to_coverage);

namespace lumabridge {

class Device;
class PipelineWait;

// Turns the game's draws into the host's, and owns all that this takes: the mirror of guest memory, the guest's
// textures, the shaders and the pipelines. For the thread that executes commands.
class DrawPath {
 public:
  using Range = GuestMemory::Range;

  // All of it must outlive the draw path.
  struct Environment {
    Device& device;
    rex::graphics::RegisterFile& registers;
    rex::memory::Memory& memory;
    ResolvedTextures& resolvedTextures;
    const Profile& profile;
    Scale renderScale;
  };

  explicit DrawPath(const Environment& environment);
  ~DrawPath();
  DrawPath(const DrawPath&) = delete;
  DrawPath& operator=(const DrawPath&) = delete;

  // With an empty path no pipelines are kept between runs. After a failure the object is good for nothing.
  [[nodiscard]] bool Initialize(const std::filesystem::path& storageBase);

  // Records the draw that the registers describe, or drops it and counts why. The registers are left as they were.
  DrawResult Draw(const DrawRequest& request);

  // What the draws have told of the main view.
  [[nodiscard]] const ViewTracker& View() const { return view_; }
  std::optional<CameraVote::Outcome> CloseCameraVote() { return motion_.CloseVote(); }
  // Draws the motion of the view's objects that moved on their own (D48); gives how many.
  uint32_t DrawObjectMotion(Diligent::ITextureView* motionVectors, Diligent::ITextureView* depthStencil);

  // `skipObjectMotionEnd`: the main view goes on in the next frame (D159).
  void EndFrame(bool skipObjectMotionEnd);

  // Uploads ahead (D98). The callback runs within a draw that had to upload, and may use the next two functions.
  void SetUploadAhead(std::function<void()> callback) { uploadAhead_ = std::move(callback); }
  // Appends the guest memory that a draw with these registers will read; false when its shader is not known yet.
  [[nodiscard]] bool CollectDrawRanges(const CapturedProgram& vertexProgram,
                                       const rex::graphics::RegisterFile& registers, std::vector<Range>& ranges);
  // Opens a batch, whose draws come with `DrawRequest::uploadedAhead`.
  void RequestRanges(std::span<const Range> ranges, uint32_t drawCount);
  void EndRangeBatch() { guestMemory_.EndBatch(); }

  [[nodiscard]] DrawStatistics TakeStatistics();
  [[nodiscard]] DrawPathTotals Totals() const;
  [[nodiscard]] GuestMemoryStatistics TakeGuestMemoryStatistics() { return guestMemory_.TakeStatistics(); }

 private:
  enum class AlphaToCoverage { kDither, kBlendWithMsaa, kBlend };

  // draw_path.cpp
  [[nodiscard]] uint64_t Frame() const;
  void ChooseAlphaToCoverage();
  void BeginTextureFrame();
  void ReleaseUnusedBindings();
  void ForgetBoundState();

  // draw_translation.cpp: the stages of a draw, in order. One that gives false has dropped it.
  [[nodiscard]] bool DrawInternal(HostDraw& draw, DrawResult& result);
  [[nodiscard]] bool FindShaders(HostDraw& draw);
  [[nodiscard]] ShaderCache::Shader* UsableShader(ShaderType type, const CapturedProgram& program);
  [[nodiscard]] bool ProcessPrimitive(HostDraw& draw);
  void LogDraw(const HostDraw& draw);
  [[nodiscard]] bool FindTranslations(HostDraw& draw, PipelineWait& wait);
  [[nodiscard]] bool SelectTargets(HostDraw& draw);
  [[nodiscard]] bool FindPipeline(HostDraw& draw);
  [[nodiscard]] bool AwaitPipeline(HostDraw& draw, PipelineWait& wait);
  [[nodiscard]] bool PlaceOnTarget(HostDraw& draw) const;
  [[nodiscard]] float LodBias(const HostDraw& draw) const;
  void UploadGuestData(HostDraw& draw, uint64_t uploadsBefore);
  void Record(HostDraw& draw, Diligent::IPipelineState* pipeline);

  [[nodiscard]] bool UploadedAhead(const HostDraw& draw) const { return draw.request.uploadedAhead && batchIntact_; }
  [[nodiscard]] bool BlendsByAlpha(const HostDraw& draw) const;
  // These count a drop, and give false.
  [[nodiscard]] bool Fail();
  [[nodiscard]] bool Skip(const HostDraw& draw, uint32_t& counter);

  Device& device_;
  rex::graphics::RegisterFile& registers_;
  ResolvedTextures& resolvedTextures_;
  const Scale renderScale_;
  AlphaToCoverage alphaToCoverage_ = AlphaToCoverage::kBlendWithMsaa;
  DrawStatistics statistics_;

  GuestMemory guestMemory_;
  GuestTextures guestTextures_;
  Primitives primitives_;
  ShaderCache shaderCache_;
  PipelineCache pipelineCache_;
  PipelineFiles files_{shaderCache_, pipelineCache_};

  RecordedContext context_;
  BoundState bound_{context_};
  ShaderLookup shaders_{shaderCache_};
  DrawBindings drawBindings_;
  DrawConstants constants_;
  ResourceBinder binder_{registers_, drawBindings_, pipelineCache_, context_, statistics_};
  PipelineVariants variants_{shaderCache_, pipelineCache_, files_, statistics_};
  ViewTracker view_;
  MotionDraws motion_{registers_, shaderCache_, pipelineCache_, files_, context_, statistics_};

  PipelineDescription lastDescription_;
  PipelineCache::Entry* lastPipeline_ = nullptr;

  std::function<void()> uploadAhead_;
  bool batchIntact_ = false;  // No draw's captured bytes have replaced any of the batch's in the mirror.

  int32_t drawsLogged_ = 0;
  struct {
    LogQuota vertexMemoryExport, pixelMemoryExport;
    LogQuota primitiveProcessing, hostPrimitive, sampleCounts, targetScales, pipelineCreation, bindingSets;
  } logs_;
};

// Whether the draw is a translucent one within the scene: it tests depth without writing it, and blends its colour.
[[nodiscard]] bool DrawBlendsColor(const rex::graphics::RegisterFile& registers);

}  // namespace lumabridge
