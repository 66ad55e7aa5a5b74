/*
 * Takes a rendered view to an upscaled picture, with FSR or DLSS doing the work. Initialize loads
 * the chosen upscaler, settles the render size and jitter count, and makes the passes. NextJitter
 * steps the subpixel offset; Apply then makes textures that fit, finds how the camera moved, draws
 * the motion and depth inputs, upscales into upscaled_ and copies that to the view's output.
 * lastView_ and phase_ together tell whether the history can be used. A failure that Apply sees
 * goes to GiveUp, which clears working_ and so turns later Apply calls away.
 */
#include "lumabridge/src/post/temporal/upscaler.h"

#include <Diligent/device_context.h>
#include <rex/logging.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;

namespace {

struct QualityMode {
  std::string_view word;
  std::string_view fsrName;
  std::string_view dlssName;
  SUPER_RESOLUTION_OPTIMIZATION_TYPE optimization;
};

// Indexed by quality, so the order has to agree with the ratios in Fsr::RenderSize and with
// kNativeQuality.
constexpr QualityMode kQualityModes[] = {
    {"native AA", "FSR 3.1 Native AA", "DLAA", SUPER_RESOLUTION_OPTIMIZATION_TYPE_NATIVE},
    {"quality", "FSR 3.1 Quality", "DLSS Quality", SUPER_RESOLUTION_OPTIMIZATION_TYPE_QUALITY},
    {"balanced", "FSR 3.1 Balanced", "DLSS Balanced", SUPER_RESOLUTION_OPTIMIZATION_TYPE_BALANCED},
    {"performance", "FSR 3.1 Performance", "DLSS Performance", SUPER_RESOLUTION_OPTIMIZATION_TYPE_PERFORMANCE},
    {"ultra performance", "FSR 3.1 Ultra Performance", "DLSS Ultra Performance",
     SUPER_RESOLUTION_OPTIMIZATION_TYPE_ULTRA_PERFORMANCE},
};
constexpr uint32_t kQualityCount = std::size(kQualityModes);
constexpr uint32_t kNativeQuality = 0;
constexpr uint32_t kFewestDlssPhases = 64;

void ListMode(std::string& list, uint32_t quality, Upscaler::Size size) {
  list += fmt::format("{}{} {}x{}", list.empty() ? "" : ", ", kQualityModes[quality].word, size.width, size.height);
}

// Mirrors the index's digits behind the point: 5 is 101 in base 2 and gives 0.5 + 0.125 = 0.625;
// in base 3 it is 12 and gives 2/3 + 1/9, about 0.778. Index 0 gives 0.
float Halton(uint32_t index, uint32_t base) {
  float sum = 0;
  for (float weight = 1; index != 0; index /= base) {
    weight /= static_cast<float>(base);
    sum += static_cast<float>(index % base) * weight;
  }
  return sum;
}

double Area(Upscaler::Size size) { return static_cast<double>(size.width) * size.height; }

}  // namespace

std::string_view UpscalerName(UpscalerKind kind, uint32_t quality) {
  const bool fsr = kind == UpscalerKind::kFsr;
  // A quality outside the table gets the family name instead of a read past the end.
  if (quality >= kQualityCount) return fsr ? "FSR 3.1" : "DLSS";
  return fsr ? kQualityModes[quality].fsrName : kQualityModes[quality].dlssName;
}

void Upscaler::SetDlssModel(std::string_view text, bool verboseLog) {
  model_ = DlssModel::Parse(text);
  dlssLog_ = verboseLog;
}

bool Upscaler::Initialize(IRenderDevice* device, Size output, uint32_t quality, UpscalerKind kind) {
  device_ = device;
  quality_ = quality;
  kind_ = kind;
  // Full size is the starting point; the upscaler's own set-up lowers render_ if the quality calls
  // for it.
  render_ = output_ = output;
  working_ = (kind == UpscalerKind::kFsr ? InitializeFsr() : InitializeDlss()) && CreatePasses();
  if (working_) NextJitter();
  return working_;
}

void Upscaler::RenderAt(Size size) {
  render_ = {std::min(size.width, output_.width), std::min(size.height, output_.height)};
}

bool Upscaler::InitializeFsr() {
  if (!fsr_.Load(device_)) return false;
  std::string modes;
  for (uint32_t quality = 0; quality < kQualityCount; ++quality) {
    const Size size = Fsr::RenderSize(output_, static_cast<int32_t>(quality));
    ListMode(modes, quality, size);
    if (quality == quality_) RenderAt(size);
  }
  rex::LogInfo("[lumabridge] FSR 3.1 available; for a {}x{} output: {}", output_.width, output_.height, modes);
  phaseCount_ = Fsr::JitterPhaseCount(render_.width, output_.width);
  return true;
}

bool Upscaler::InitializeDlss() {
  if (!dlss_.Load(device_, dlssLog_)) return false;
  std::string modes;
  for (uint32_t quality = kNativeQuality + 1; quality < kQualityCount; ++quality) {
    const auto [width, height] = dlss_.InputSize(output_.width, output_.height, kQualityModes[quality].optimization);
    ListMode(modes, quality, {width, height});
    // A zero size cannot be rendered at, so render_ then stays at the output's size, which the
    // check after the loop takes as the sign to fall back to DLAA.
    if (quality == quality_ && width != 0 && height != 0) RenderAt({width, height});
  }
  const bool hasNative = dlss_.Variant().SupportsNativeResolution;
  rex::LogInfo("[lumabridge] DLSS available ({}{}); for a {}x{} output: {}", dlss_.Variant().Name,
               hasNative ? ", native resolution (DLAA)" : "", output_.width, output_.height, modes);

  if (quality_ != kNativeQuality && render_ == output_) {
    rex::LogWarning("[lumabridge] DLSS: no input resolution for {}; DLAA instead", Name());
    quality_ = kNativeQuality;
  }
  // From 1920x1080 to 3840x2160 the area ratio is 4, so this is 4 * kJitterPhasesPerPixel, but at
  // least kFewestDlssPhases. Unlike the FSR count, it rounds up and uses both sides.
  phaseCount_ = std::max(static_cast<uint32_t>(std::ceil(kJitterPhasesPerPixel * Area(output_) / Area(render_))),
                         kFewestDlssPhases);
  // DLAA needs a variant that supports native resolution; the modes with a lower input size do
  // not.
  return quality_ != kNativeQuality || hasNative;
}

bool Upscaler::CreatePasses() {
  if (!passes_.CreateCameraMotionPass(device_)) return GiveUp("the motion vector pass could not be set up");
  if (NeedsDepthCopy() && !passes_.CreateDepthCopyPass(device_))
    return GiveUp("the depth copy pass could not be set up");
  return true;
}

bool Upscaler::GiveUp(std::string_view reason) {
  rex::LogError("[lumabridge] {}: {}", Name(), reason);
  working_ = false;
  return false;
}

void Upscaler::NextJitter() {
  // The index runs from 1 to phaseCount_ and leaves out 0, whose offset would be the corner (-0.5,
  // -0.5): with 8 phases, phase 7 gives 8 and phase 8 gives 1. phase_ itself keeps counting, and
  // Apply uses it to spot a skipped view.
  const uint32_t index = ++phase_ % phaseCount_ + 1;
  jitter_ = {Halton(index, 2) - 0.5f, Halton(index, 3) - 0.5f};
}

bool Upscaler::Apply(IDeviceContext* context, const View& view) {
  if (!working_ || !view.color || !view.depth || !view.output) return false;
  frameGenerationInputs_.reset();
  if (!EnsureResources(view)) return GiveUp("could not be set up; the scene is not antialiased");
  // An evaluation that RunDlss put off still refers to motionVectors_, so this has to come before
  // DrawInputs overwrites that texture.
  EvaluateLate(context);

  const bool resetRequested = std::exchange(resetRequested_, false);
  // The history is good only if the last successful Apply was exactly one jitter step ago.
  const bool continues = lastView_ && lastView_->phase + 1 == phase_;
  cameraMotion_.reset();
  const std::optional<Matrix4> reprojection = continues && !resetRequested ? Reproject(view) : std::nullopt;
  DrawInputs(context, view, reprojection);

  // No reprojection means a reset, whether one was requested, the views do not follow each other,
  // or the camera's motion could not be found.
  const ViewInputs inputs{.depth = depthCopy_,
                          .motionVectors = motionVectors_,
                          .jitter = jitter_,
                          .camera = NearFarFov(view.matrix).value_or(Frustum{}),
                          .reset = !reprojection};
  bool upscaled = true;
  if (kind_ == UpscalerKind::kFsr) {
    upscaled = fsr_.Dispatch(context, {.color = view.color, .view = inputs, .output = upscaled_});
  } else {
    RunDlss(context, view, continues, inputs.reset);
  }
  context->Flush();
  if (!upscaled) return GiveUp("the upscale failed; the scene is not antialiased");
  // The upscaler writes to a texture made for unordered access, so view.output does not have to
  // allow that itself.
  context->CopyTexture({.pSrcTexture = upscaled_, .pDstTexture = view.output});

  if (frameGenerationWanted_) frameGenerationInputs_ = inputs;
  lastView_ = LastView{view.matrix, phase_};
  ++statistics_.applied;
  statistics_.withoutHistory += inputs.reset;
  statistics_.resetsHonoured += resetRequested;
  return true;
}

bool Upscaler::EnsureResources(const View& view) {
  const Shape shape{FfxSize(view.color), FfxSize(view.output), view.color->GetDesc().Format,
                    view.depth->GetTexture()->GetDesc().Format, view.output->GetDesc().Format};
  if (shape == shape_) return true;
  shape_ = shape;
  // The old history does not fit a new size or format, so without a last view this one resets.
  lastView_.reset();
  const bool dlss = kind_ == UpscalerKind::kDlss;
  if ((dlss && !CreateDlss(shape)) || !CreateTextures(shape)) return false;

  rex::LogInfo("[lumabridge] {}: {}x{} to {}x{}, color {}, depth {}{}", Name(), shape.input.width, shape.input.height,
               shape.output.width, shape.output.height, GetTextureFormatAttribs(shape.colorFormat).Name,
               GetTextureFormatAttribs(shape.depthFormat).Name, dlss ? "; " + model_.Description() : "");
  return true;
}

bool Upscaler::CreateDlss(const Shape& shape) {
  return dlss_.Create({.Name = "Lumabridge DLSS",
                       .InputWidth = shape.input.width,
                       .InputHeight = shape.input.height,
                       .OutputWidth = shape.output.width,
                       .OutputHeight = shape.output.height,
                       .OutputFormat = shape.outputFormat,
                       .ColorFormat = shape.colorFormat,
                       .DepthFormat = shape.depthFormat,
                       .MotionFormat = kMotionVectorFormat,
                       .Flags = SUPER_RESOLUTION_FLAG_AUTO_EXPOSURE,
                       .OptimizationType = kQualityModes[quality_].optimization,
                       .RenderPreset = model_.preset});
}

bool Upscaler::CreateTextures(const Shape& shape) {
  // The old texture goes first, so that the two never need memory together.
  const auto remake = [&](RefCntAutoPtr<ITexture>& texture, const char* name, Size size, TEXTURE_FORMAT format,
                          BIND_FLAGS writtenAs) {
    texture.Release();
    texture = MakeTexture(device_, name, size.width, size.height, format, BIND_SHADER_RESOURCE | writtenAs);
    return texture != nullptr;
  };
  const bool fsr = kind_ == UpscalerKind::kFsr;
  return remake(motionVectors_, "Lumabridge motion vectors", shape.input, kMotionVectorFormat, BIND_RENDER_TARGET) &&
         remake(upscaled_, fsr ? "Lumabridge FSR output" : "Lumabridge DLSS output", shape.output, shape.outputFormat,
                BIND_UNORDERED_ACCESS) &&
         (!NeedsDepthCopy() || remake(depthCopy_, fsr ? "Lumabridge FSR depth" : "Lumabridge depth copy", shape.input,
                                      kDepthCopyFormat, BIND_RENDER_TARGET));
}

// None when neither the vote nor the view's matrix tells how the camera moved.
std::optional<Matrix4> Upscaler::Reproject(const View& view) {
  std::optional<Matrix4> fromMatrix;
  if (const std::optional<Matrix4> inverse = Invert4x4(ToMatrix4(view.matrix))) {
    // Undoes this view's matrix and applies the last one's, which takes a point on screen now to
    // where it was then. lastView_ has to be set, which Apply ensures by calling this only when
    // the views continue.
    fromMatrix = Multiply(ToMatrix4(lastView_->matrix), *inverse);
  }
  // The vote wins when there is one; the matrix then only serves to measure cameraMotion_ against
  // it.
  if (!view.votedReprojection) return fromMatrix;
  if (fromMatrix)
    cameraMotion_ = CameraMotionPixels(*fromMatrix, *view.votedReprojection, output_.width, output_.height);
  return view.votedReprojection;
}

void Upscaler::DrawInputs(IDeviceContext* context, const View& view, const std::optional<Matrix4>& reprojection) {
  // Without a reprojection the identity stands for a camera that did not move; the upscaler is
  // told to reset in that case anyway.
  passes_.DrawCameraMotion(context, view.depth, motionVectors_, reprojection.value_or(kIdentityMatrix), jitter_,
                           view.planes);
  if (reprojection && view.drawObjectMotion) {
    view.drawObjectMotion(motionVectors_->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET));
  }
  // Comes after DrawCameraMotion, which has just written the planes that this pass takes.
  if (NeedsDepthCopy()) passes_.CopyDepth(context, view.depth, depthCopy_);
  context->SetRenderTargets(0, nullptr, nullptr, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
}

void Upscaler::RunDlss(IDeviceContext* context, const View& view, bool continues, bool reset) {
  const Dlss::Evaluation evaluation{view.color, view.depth, motionVectors_,        upscaled_,
                                    jitter_,    reset,      view.planes.Reversed()};
  // Waiting shows the previous view's image, so there has to be one, and of the frame just before.
  const bool couldWait = late_ && dlss_.HasEvaluated();
  // Frame generation needs this frame's picture at once, so it rules out waiting. While an
  // evaluation waits, upscaled_ keeps the previous picture, and Apply copies that to the output.
  if (couldWait && continues && !frameGenerationWanted_) {
    dlss_.Keep(evaluation);
    ++statistics_.evaluatedLate;
    return;
  }
  dlss_.Evaluate(context, evaluation);
  // Counts an evaluation that had an earlier image to wait behind but followed a gap in the views.
  statistics_.evaluatedAtOnce += couldWait && !continues;
}

}  // namespace lumabridge
