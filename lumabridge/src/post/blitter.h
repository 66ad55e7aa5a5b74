#pragma once

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>

#include <array>
#include <compare>
#include <map>

#include "lumabridge/src/extent.h"

namespace lumabridge {

// In texels of the texture it refers to.
struct BlitRect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

[[nodiscard]] inline BlitRect WholeRect(Extent size) { return {0, 0, size.width, size.height}; }

// Sets the viewport and the scissor rectangle.
void ConfineDrawsTo(Diligent::IDeviceContext* context, const BlitRect& rect);

struct BlitOptions {
  static constexpr int32_t kAverageSamples = -1;
  // Three bits an output component: 0 to 3 take red to alpha, 4 and 6 give 0, 5 and 7 give 1.
  static constexpr uint32_t kIdentitySwizzle = 0x688;

  int32_t samples = 1;  // Of the source.
  int32_t sample = kAverageSamples;
  bool swapRedBlue = false;
  float colorFactor = 1.0f;
  bool float7e3Source = false;  // A 2_10_10_10_FLOAT target: its values are brought into the guest's range.
  bool alphaTwoBits = true;     // With it: alpha is rounded to two bits rather than kept as it is (D137).
  uint32_t swizzle = kIdentitySwizzle;
  Diligent::ITextureView* ramp = nullptr;  // For kGamma, like the next two.
  bool piecewiseLinearRamp = false;
  bool halfPrecision = false;                 // The result is what an RGBA16_FLOAT target would hold.
  Diligent::ITextureView* stencil = nullptr;  // For kDepthStencilPacked.
  bool float24Depth = false;                  // Packed depth is the guest's 20e4 rather than 24-bit normalised.
  float tileScale = 1.0f;                     // For kPackedToDepth: host pixels per guest pixel along x.
};

// Copies a texture into a rectangle of another, or fills one, with a full-screen triangle. It leaves its own targets,
// viewport, scissor and pipeline set. For whichever thread has the context at the moment.
class Blitter {
 public:
  enum class Kind : uint8_t {
    kColor = 0,               // Texel for texel: guest range, swap, factor.
    kColorMsaa = 1,           // The same from one sample, or from the mean of all.
    kDepth = 2,               // Red into all four channels.
    kDepthMsaa = 3,           // The same from one sample.
    kScaled = 4,              // Stretched bilinearly: swap, guest range, swizzle, factor.
    kGamma = 5,               // Texel for texel: swizzle, display gamma ramp.
    kDepthScaled = 6,         // The nearest texel's red into all four channels.
    kDepthToDepth = 7,        // The nearest texel's red into a depth target.
    kDepthStencilPacked = 8,  // Into four bytes: stencil, then 24 bits of depth from the lowest.
    kPackedToDepth = 9,       // The way back, with the halves of each guest tile swapped.
    kFillColor = 10,
    kFillDepthStencil = 11,
    kBox = 12,  // As kScaled, averaging all that a target pixel covers.
  };
  static constexpr size_t kKindCount = 13;

  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device);

  // Each does nothing when a view that it needs is missing or the target rectangle is empty. Blit is true when it
  // drew.
  bool Blit(Diligent::IDeviceContext* context, Diligent::ITextureView* source, Kind kind, const BlitRect& sourceRect,
            Diligent::ITextureView* target, const BlitRect& targetRect, const BlitOptions& options = {});
  void FillColor(Diligent::IDeviceContext* context, Diligent::ITextureView* target, const BlitRect& rect,
                 const std::array<float, 4>& color);
  void FillDepthStencil(Diligent::IDeviceContext* context, Diligent::ITextureView* target, const BlitRect& rect,
                        bool writeDepth, float depth, bool writeStencil, uint8_t stencil);

 private:
  struct Constants;

  struct Key {
    Kind kind;
    Diligent::TEXTURE_FORMAT format;
    uint8_t flags;  // What kFillDepthStencil writes.

    auto operator<=>(const Key&) const = default;
  };

  struct Entry {
    Diligent::RefCntAutoPtr<Diligent::IPipelineState> pipeline;  // None when it could not be made.
    Diligent::RefCntAutoPtr<Diligent::IShaderResourceBinding> binding;
    Diligent::IShaderResourceVariable* source = nullptr;
    Diligent::IShaderResourceVariable* secondInput = nullptr;  // The ramp or the stencil.
  };

  const Entry* GetPipeline(const Key& key);
  Entry MakePipeline(const Key& key);
  void Draw(Diligent::IDeviceContext* context, const Entry& entry, Diligent::ITextureView* target, bool depthTarget,
            const BlitRect& rect, const Constants& constants);

  Diligent::IRenderDevice* device_ = nullptr;
  Diligent::RefCntAutoPtr<Diligent::IShader> vertexShader_;
  std::array<Diligent::RefCntAutoPtr<Diligent::IShader>, kKindCount> pixelShaders_;
  std::map<Key, Entry> pipelines_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> constants_;
};

}  // namespace lumabridge
