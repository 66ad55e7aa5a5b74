/*
 * Upscales one view's colour with FidelityFX and works out the render size and jitter count for an
 * output. Dispatch checks its inputs and formats, derives a Shape from the textures and flags, and
 * has CreateContext rebuild the session's context when that Shape differs from the last. It then
 * records the upscale into the Diligent context's command buffer, dropping the history if the
 * context is new or the view asks for it. Load has to succeed first, or Dispatch returns false.
 */
#include "lumabridge/src/post/temporal/fsr.h"

#include <rex/logging.h>

#include <algorithm>

namespace lumabridge {

using namespace Diligent;
using ContextDesc = ffx::UpscaleContextDesc;
constexpr FfxSession::User kUser = FfxSession::User::kUpscaling;

namespace {

// The colour format alone decides how the picture is read: these three count as linear HDR, other
// formats as non-linear sRGB.
bool IsFloatColor(TEXTURE_FORMAT format) {
  return format == TEX_FORMAT_RGBA32_FLOAT || format == TEX_FORMAT_RGBA16_FLOAT || format == TEX_FORMAT_R11G11B10_FLOAT;
}

bool TakesFormats(TEXTURE_FORMAT color, TEXTURE_FORMAT output) {
  constexpr auto kUnknown = ffx::SurfaceFormat::kUnknown;
  if (FfxSurfaceFormat(kUser, color) != kUnknown && FfxSurfaceFormat(kUser, output) != kUnknown) return true;
  rex::LogError("[lumabridge] FSR 3.1: a format it does not take (color {}, output {})", static_cast<uint32_t>(color),
                static_cast<uint32_t>(output));
  return false;
}

}  // namespace

bool Fsr::CreateContext(const Shape& shape) {
  if (!session_.CreateContext(ContextDesc{.flags = shape.flags,
                                          .maxRenderSize = shape.render,
                                          .maxUpscaleSize = shape.output,
                                          .message = session_.MessageCallback()})) {
    return false;
  }
  shape_ = shape;
  // The frame clock starts over together with the history.
  clock_ = {};
  if (versionLog_.Take()) {
    rex::LogInfo("[lumabridge] FSR 3.1: AMD's {} upscaler, {}x{} to {}x{}{}{}", session_.VersionName(),
                 shape.render.width, shape.render.height, shape.output.width, shape.output.height,
                 shape.flags & ContextDesc::kHighDynamicRange ? ", HDR" : ", LDR",
                 shape.flags & ContextDesc::kDepthInverted ? ", inverted depth" : "");
  }
  return true;
}

bool Fsr::Dispatch(IDeviceContext* context, const Request& request) {
  const auto& [color, view, output, depthInverted] = request;
  if (!session_.Loaded() || !color || !view.depth || !view.motionVectors || !output) return false;
  if (!TakesFormats(color->GetDesc().Format, output->GetDesc().Format)) return false;

  const bool linear = IsFloatColor(color->GetDesc().Format);
  const uint32_t colorFlags =
      linear ? ContextDesc::kHighDynamicRange | ContextDesc::kAutoExposure : ContextDesc::kNonLinearColor;
  // The flags are part of the shape, so going from RGBA8 to RGBA16F colour, or inverting the
  // depth, makes a new context even at equal sizes.
  const Shape shape{FfxSize(color), FfxSize(output), colorFlags | (depthInverted ? ContextDesc::kDepthInverted : 0)};
  const bool newContext = !session_.HasContext() || shape != shape_;
  if (newContext && !CreateContext(shape)) return false;

  const VkCommandBuffer commands = BeginFfxDispatch(context, {color, view.depth, view.motionVectors}, output);
  if (!commands) return false;
  const ffx::ReturnCode code =
      session_.Dispatch(ffx::UpscaleDispatch{.commands = commands,
                                             .color = FfxResource(kUser, color),
                                             .view = FfxView(kUser, view, clock_.NextMs()),
                                             .output = FfxResource(kUser, output, ffx::ResourceState::kUnorderedAccess),
                                             .upscaleSize = shape.output,
                                             .reset = newContext || view.reset,
                                             .flags = linear ? 0 : ffx::UpscaleDispatch::kNonLinearSrgb});
  if (code != ffx::kOk) rex::LogError("[lumabridge] FSR 3.1: the upscale failed (FidelityFX error {})", code);
  return code == ffx::kOk;
}

ffx::Size Fsr::RenderSize(ffx::Size output, int32_t quality) {
  constexpr float kRatios[] = {1.0f, 1.5f, 1.7f, 2.0f, 3.0f};
  // An out-of-range quality takes the nearest level. For 1920x1080, level 1 gives 1280x720 and
  // level 2 gives 1129x635, as the fraction is cut off.
  const float ratio = kRatios[std::clamp<int32_t>(quality, 0, std::size(kRatios) - 1)];
  const auto reduce = [&](uint32_t side) {
    return std::max(static_cast<uint32_t>(static_cast<float>(side) / ratio), 1u);
  };
  return {reduce(output.width), reduce(output.height)};
}

uint32_t Fsr::JitterPhaseCount(uint32_t renderWidth, uint32_t outputWidth) {
  const float ratio = static_cast<float>(outputWidth) / static_cast<float>(std::max(renderWidth, 1u));
  // Grows with the output pixels per rendered pixel: 1280 to 1920 is a ratio of 1.5, so 2.25 times
  // kJitterPhasesPerPixel, cut to a whole number. The width stands for both axes, as RenderSize
  // divides both by the same ratio.
  return std::max(static_cast<uint32_t>(kJitterPhasesPerPixel * ratio * ratio), 1u);
}

}  // namespace lumabridge
