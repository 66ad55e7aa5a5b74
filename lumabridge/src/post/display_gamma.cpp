/*
 * Keeps a small texture in step with the guest's gamma ramp and draws the front buffer through it.
 * Initialize checks that a ramp can be read and makes the texture; until it has succeeded, Apply
 * and ApplyToWindow decline. Both first call Update, which uploads a changed ramp, and then blit
 * with the same options. They differ in the target: Apply draws into a texture of its own,
 * ApplyToWindow into the caller's view.
 */
#include "lumabridge/src/post/display_gamma.h"

#include <rex/graphics/xenos.h>
#include <rex/logging.h>

#include <algorithm>

#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;
using rex::system::GammaRamp;

namespace {

// Row 0 of the ramp texture is the table; the next three are the piecewise-linear ramp's red, green and blue.
constexpr uint32_t kRampWidth = 256;
constexpr uint32_t kRampHeight = 4;
constexpr double kFullIntensity = 65472;

// The guest's 2_10_10_10 formats take the piecewise-linear ramp, and any other format takes the
// 256-entry table.
bool TakesPiecewiseLinearRamp(uint32_t format) {
  using rex::graphics::xenos::TextureFormat;
  const auto guest = static_cast<TextureFormat>(format);
  return guest == TextureFormat::k_2_10_10_10 || guest == TextureFormat::k_2_10_10_10_AS_16_16_16_16;
}

void Upload(IDeviceContext* context, ITexture* texture, const GammaRamp& ramp) {
  // This fills row 0 and zeroes the rest, so columns past the last segment stay 0 in the lower
  // rows.
  std::array<std::array<uint32_t, kRampWidth>, kRampHeight> rows{ramp.table};
  for (size_t segment = 0; segment < ramp.piecewiseLinear.size(); ++segment) {
    for (size_t channel = 0; channel < 3; ++channel)
      rows[1 + channel][segment] = ramp.piecewiseLinear[segment][channel];
  }
  context->UpdateTexture(texture, 0, 0, {0, kRampWidth, 0, kRampHeight},
                         {.pData = rows.data(), .Stride = sizeof(rows[0])}, RESOURCE_STATE_TRANSITION_MODE_TRANSITION,
                         RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
}

// Of 1023, for an input of 255.
uint32_t PiecewiseLinearRed(const GammaRamp& ramp, uint32_t input) {
  // Rounds to the nearest of 1023 levels: 128 becomes 514, which is segment 64 (514 >> 3) and 2
  // eighths of the way through it (514 & 7).
  const uint32_t level = (input * 1023 + 127) / 255;
  const uint32_t segment = ramp.piecewiseLinear[level >> 3][0];
  // A segment holds its base in the low 16 bits and its rise over eight levels in the high 16.
  const double intensity = (level & 7) * (segment >> 16) * 0.125 + (segment & 0xFFFF);
  // A base and its rise can add up to more than full intensity, hence the limit. The 0.5 rounds to
  // nearest: half of full intensity gives 512.
  return static_cast<uint32_t>(std::min(intensity / kFullIntensity, 1.0) * 1023 + 0.5);
}

void LogRamp(const GammaRamp& ramp) {
  std::string table;
  std::string piecewiseLinear;
  for (const uint32_t input : {0, 32, 64, 128, 192, 255}) {
    // Red is the ten bits from bit 20 up.
    table += fmt::format(" {}", (ramp.table[input] >> 20) & 1023);
    piecewiseLinear += fmt::format(" {}", PiecewiseLinearRed(ramp, input));
  }
  rex::LogInfo(
      "[lumabridge] display gamma ramp {} (version {}); red at 0, 32, 64, 128, 192, 255 of 255, out of 1023: table{}, "
      "piecewise linear{}",
      ramp.version != 0 ? "written by the guest" : "at its default", ramp.version, table, piecewiseLinear);
}

}  // namespace

bool DisplayGamma::Initialize(IRenderDevice* device, rex::system::IGraphicsSystem* graphics) {
  device_ = device;
  // Cleared first, so that any failure below leaves the object declining.
  graphics_ = nullptr;
  GammaRamp ramp;
  // Only a probe: the ramp read here is dropped, and Update reads it again for the upload.
  if (!graphics || !graphics->QueryGammaRamp(&ramp)) {
    rex::LogWarning(
        "[lumabridge] the graphics system does not report the display gamma ramp (SDK patch 0004 missing): presenting "
        "without it");
    return false;
  }
  rampTexture_ = MakeTexture(device, "Lumabridge display gamma ramp", kRampWidth, kRampHeight, TEX_FORMAT_R32_UINT,
                             BIND_SHADER_RESOURCE);
  if (rampTexture_) graphics_ = graphics;
  return graphics_ != nullptr;
}

void DisplayGamma::Update(IDeviceContext* context) {
  GammaRamp fresh;
  // When the query fails, the texture keeps the last ramp. An unchanged version spares the
  // comparison of the curves.
  if (!graphics_->QueryGammaRamp(&fresh) || (ramp_ && ramp_->version == fresh.version)) return;
  // Must come before ramp_ is overwritten. A new version with the same curves is stored, so that
  // the next call returns early, but is neither uploaded nor logged.
  const bool sameCurves = ramp_ && ramp_->table == fresh.table && ramp_->piecewiseLinear == fresh.piecewiseLinear;
  ramp_ = fresh;
  if (sameCurves) return;
  Upload(context, rampTexture_, fresh);
  LogRamp(fresh);
}

BlitOptions DisplayGamma::RampOptions(uint32_t format, uint32_t width, uint32_t height, uint32_t swizzle) {
  const bool piecewiseLinear = TakesPiecewiseLinearRamp(format);
  // Logs on a change of format, not at each frame. The first call logs too, since an empty
  // optional equals no format.
  if (std::exchange(loggedFormat_, format) != format) {
    rex::LogInfo("[lumabridge] front buffer format {} ({}x{}): presented through the {}", format, width, height,
                 piecewiseLinear ? "piecewise linear gamma ramp" : "256-entry gamma table");
  }
  // Both routes round to half precision in the shader: a target may truncate instead, and they must agree.
  return {.swizzle = swizzle,
          .ramp = rampTexture_->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE),
          .piecewiseLinearRamp = piecewiseLinear,
          .halfPrecision = true};
}

ITextureView* DisplayGamma::Apply(IDeviceContext* context, Blitter& blitter, ITextureView* frontBuffer, uint32_t width,
                                  uint32_t height, uint32_t format, uint32_t swizzle) {
  // The test of graphics_ has to precede Update, which uses it unchecked.
  if (width == 0 || height == 0 || !frontBuffer || !graphics_) return nullptr;
  Update(context);
  // The output is kept from frame to frame and made anew when the size changes, which is why an
  // earlier view may no longer hold.
  if (!output_ || output_->GetDesc().Width != width || output_->GetDesc().Height != height) {
    output_ = MakeTexture(device_, "Lumabridge front buffer after the gamma ramp", width, height,
                          TEX_FORMAT_RGBA16_FLOAT, BIND_RENDER_TARGET | BIND_SHADER_RESOURCE);
    if (!output_) return nullptr;
  }
  const BlitRect whole{0, 0, width, height};
  blitter.Blit(context, frontBuffer, Blitter::Kind::kGamma, whole, output_->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET),
               whole, RampOptions(format, width, height, swizzle));
  return output_->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE);
}

bool DisplayGamma::ApplyToWindow(IDeviceContext* context, Blitter& blitter, ITextureView* frontBuffer, uint32_t width,
                                 uint32_t height, uint32_t format, uint32_t swizzle, ITextureView* window) {
  if (width == 0 || height == 0 || !window || !frontBuffer || !graphics_) return false;
  // Before the blit, so that this frame already goes through the newest ramp.
  Update(context);
  const BlitRect whole{0, 0, width, height};
  blitter.Blit(context, frontBuffer, Blitter::Kind::kGamma, whole, window, whole,
               RampOptions(format, width, height, swizzle));
  return true;
}

}  // namespace lumabridge
