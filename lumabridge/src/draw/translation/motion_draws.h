#pragma once

#include <rex/graphics/registers.h>
#include <rex/graphics/system_constants.h>

#include <optional>
#include <vector>

#include "lumabridge/src/draw/pipelines/pipeline_files.h"
#include "lumabridge/src/draw/translation/draw_constants.h"
#include "lumabridge/src/post/camera_vote.h"
#include "lumabridge/src/post/object_motion.h"

namespace lumabridge {

// Learns from the main view's draws how the camera moved (D118), keeps those that moved on their own, and draws them
// again into the upscaler's motion vectors (D48). For the draw path's thread; what it is given must outlive it.
class MotionDraws {
 public:
  MotionDraws(const rex::graphics::RegisterFile& registers, ShaderCache& shaders, PipelineCache& pipelines,
              PipelineFiles& files, RecordedContext& context, DrawStatistics& statistics)
      : registers_(registers),
        shaders_(shaders),
        pipelines_(pipelines),
        files_(files),
        context_(context),
        statistics_(statistics) {}

  void Initialize(Diligent::IRenderDevice* device, const PipelineCache::Buffers& buffers);

  // For each jittered draw of the main view, once it has been recorded.
  void Consider(const HostDraw& draw, const VertexConstants& constants, const rex::graphics::SystemConstants& system);
  // At the view's end. The winner is the camera's motion from then on; the next view votes afresh.
  std::optional<CameraVote::Outcome> CloseVote();

  [[nodiscard]] bool AnyKept() const { return !kept_.empty(); }
  // Draws the kept draws and forgets them. It binds its own state and overwrites the shared constant buffers.
  uint32_t Replay(Diligent::ITextureView* motionVectors, Diligent::ITextureView* depthStencil);

  // A view that the next frame continues is one frame to the matching (D159).
  void EndFrame(bool viewContinues);

 private:
  struct Kept {
    PipelineCache::Entry* pipeline;
    size_t firstConstant;  // This frame's constants, then as many of the last frame's.
    size_t constantCount;
    Diligent::Viewport viewport;
    Diligent::Rect scissor;
    DrawCall call;
    std::optional<Matrix4> reprojection;
    rex::graphics::SystemConstants system;
    std::array<uint32_t, rex::graphics::reg::kBoolLoopConstantWords> boolLoop;
    std::array<uint32_t, rex::graphics::reg::kFetchConstantWords> fetch;
  };

  [[nodiscard]] bool FollowsLeadingVote(const Matrix4& reprojection) const;
  [[nodiscard]] bool Follows(const Matrix4& camera, const Matrix4& reprojection) const;
  void KeepMotionDraw(const HostDraw& draw, ObjectMotion::Constants current, ObjectMotion::Constants last,
                      const rex::graphics::SystemConstants& system, const Matrix4* reprojection);
  [[nodiscard]] PipelineCache::Entry* ReadyPipelineFor(const HostDraw& draw);
  [[nodiscard]] Diligent::IShader* PixelShader();
  void ReplayOne(const Kept& kept);
  void ForgetKept();

  const rex::graphics::RegisterFile& registers_;
  ShaderCache& shaders_;
  PipelineCache& pipelines_;
  PipelineFiles& files_;
  RecordedContext& context_;
  DrawStatistics& statistics_;
  Diligent::IRenderDevice* device_ = nullptr;
  PipelineCache::Buffers buffers_;

  uint32_t viewWidth_ = 0;
  uint32_t viewHeight_ = 0;
  ObjectMotion objects_;
  CameraVote vote_;
  std::optional<Matrix4> camera_;

  Diligent::RefCntAutoPtr<Diligent::IShader> pixelShader_;
  bool pixelShaderTried_ = false;
  std::vector<Kept> kept_;
  std::vector<ConstantRegister> keptConstants_;
};

}  // namespace lumabridge
