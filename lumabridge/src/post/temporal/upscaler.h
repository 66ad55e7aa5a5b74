#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "lumabridge/src/post/temporal/dlss.h"
#include "lumabridge/src/post/temporal/fsr.h"
#include "lumabridge/src/post/temporal/motion_passes.h"

namespace lumabridge {

enum class UpscalerKind { kDlss, kFsr };

// Quality runs from 0, the output's own resolution, to 4, the smallest input.
[[nodiscard]] std::string_view UpscalerName(UpscalerKind kind, uint32_t quality);

// The temporal upscaler and antialiaser at the end of the main 3D view (D53, D116): it keeps the view's jitter, draws
// its motion vectors, and has DLSS or FSR 3.1 make the image. It uses the immediate context directly.
class Upscaler {
 public:
  using Size = ffx::Size;

  struct View {
    Diligent::ITexture* color = nullptr;
    Diligent::ITextureView* depth = nullptr;  // A shader-resource view.
    Diligent::ITexture* output = nullptr;     // May be `color`.
    ViewMatrix matrix{};                      // All zero when the game does not tell its camera.
    PlaneDepths planes;
    // Draws the motion of what moves on its own into the given target. May be empty.
    std::function<void(Diligent::ITextureView*)> drawObjectMotion;
    std::optional<Matrix4> votedReprojection;  // Holds over the matrix (D118).
  };

  struct Statistics {
    uint32_t applied = 0;
    uint32_t withoutHistory = 0;
    uint32_t resetsHonoured = 0;
    uint32_t evaluatedLate = 0;
    uint32_t evaluatedAtOnce = 0;  // In late mode, after a frame without the view.
  };

  // Both before Initialize.
  void SetDlssModel(std::string_view text, bool verboseLog);
  void WantFrameGenerationInputs(bool wanted) { frameGenerationWanted_ = wanted; }

  // Logs why it fails.
  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device, Size output, uint32_t quality, UpscalerKind kind);
  // DLSS then evaluates a view at the start of the next frame, and each output is one view old (D164).
  void SetLateMode(bool late) { late_ = late; }

  [[nodiscard]] std::string_view Name() const { return UpscalerName(kind_, quality_); }
  // At which the view is to be drawn.
  [[nodiscard]] Size RenderSize() const { return render_; }

  // Once for each view, whether or not it reaches Apply.
  void NextJitter();
  [[nodiscard]] const Jitter& CurrentJitter() const { return jitter_; }
  // For a camera cut: the next view starts without history (D158).
  void RequestReset() { resetRequested_ = true; }

  // False when the output was not written. After a failure that it has logged, it stays off for the run.
  [[nodiscard]] bool Apply(Diligent::IDeviceContext* context, const View& view);
  // Runs the evaluation that late mode has kept, if there is one.
  bool EvaluateLate(Diligent::IDeviceContext* context) { return dlss_.EvaluateKept(context); }

  // Of the view last applied: by how many pixels the vote and its matrix disagreed, when it had both,
  [[nodiscard]] std::optional<double> CameraMotion() const { return cameraMotion_; }
  // and what frame generation needs, when that is wanted.
  [[nodiscard]] const std::optional<ViewInputs>& FrameGenerationInputs() const { return frameGenerationInputs_; }

  [[nodiscard]] Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  // What the textures and the DLSS instance are made for.
  struct Shape {
    Size input;
    Size output;
    Diligent::TEXTURE_FORMAT colorFormat;
    Diligent::TEXTURE_FORMAT depthFormat;
    Diligent::TEXTURE_FORMAT outputFormat;

    bool operator==(const Shape&) const = default;
  };

  struct LastView {
    ViewMatrix matrix;
    uint32_t phase;
  };

  [[nodiscard]] bool InitializeFsr();
  [[nodiscard]] bool InitializeDlss();
  [[nodiscard]] bool CreatePasses();
  void RenderAt(Size size);
  [[nodiscard]] bool NeedsDepthCopy() const { return kind_ == UpscalerKind::kFsr || frameGenerationWanted_; }

  [[nodiscard]] bool EnsureResources(const View& view);
  [[nodiscard]] bool CreateDlss(const Shape& shape);
  [[nodiscard]] bool CreateTextures(const Shape& shape);
  [[nodiscard]] std::optional<Matrix4> Reproject(const View& view);
  void DrawInputs(Diligent::IDeviceContext* context, const View& view, const std::optional<Matrix4>& reprojection);
  void RunDlss(Diligent::IDeviceContext* context, const View& view, bool continues, bool reset);
  bool GiveUp(std::string_view reason);

  Diligent::IRenderDevice* device_ = nullptr;
  UpscalerKind kind_ = UpscalerKind::kDlss;
  uint32_t quality_ = 0;
  Size render_;
  Size output_;
  bool working_ = false;
  bool frameGenerationWanted_ = false;
  bool late_ = false;

  Fsr fsr_;
  Dlss dlss_;
  DlssModel model_;
  bool dlssLog_ = false;

  MotionPasses passes_;
  std::optional<Shape> shape_;
  Diligent::RefCntAutoPtr<Diligent::ITexture> motionVectors_;
  Diligent::RefCntAutoPtr<Diligent::ITexture> depthCopy_;
  Diligent::RefCntAutoPtr<Diligent::ITexture> upscaled_;

  uint32_t phase_ = 0;
  uint32_t phaseCount_ = 1;
  Jitter jitter_{};
  std::optional<LastView> lastView_;
  bool resetRequested_ = false;

  std::optional<double> cameraMotion_;
  std::optional<ViewInputs> frameGenerationInputs_;
  Statistics statistics_;
};

}  // namespace lumabridge
