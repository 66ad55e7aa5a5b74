#pragma once

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumabridge/src/post/blitter.h"
#include "lumabridge/src/post/shader_pass.h"

namespace lumabridge {

// Enlarges an image into a rectangle of a target and sharpens it (D115). For whichever thread has the context, but for
// TakeApplications.
class Scaling {
 public:
  enum class Filter { kBilinear, kFsr, kNis };

  // An unknown word is bilinear, with a warning.
  [[nodiscard]] static Filter ParseFilter(std::string_view word);
  [[nodiscard]] static std::string_view FilterName(Filter filter);
  // The sizes after each step of an enlargement, which at most doubles an axis. Empty for anything else.
  [[nodiscard]] static std::vector<Extent> PassSizes(Extent input, Extent output);

  // `sharpness` is from 0, none, to 1; a negative one takes the filter's default. `use` names this instance in the log.
  bool Initialize(Diligent::IRenderDevice* device, Filter filter, float sharpness, std::string_view use);
  // Plain bilinear needs no pass of its own, and leaves this false like a failed set-up.
  [[nodiscard]] bool Enabled() const { return enabled_; }

  // The image is at the top left of `input`. False leaves the copy to the caller.
  [[nodiscard]] bool Apply(Diligent::IDeviceContext* context, Blitter& blitter, Diligent::ITextureView* input,
                           Extent size, Diligent::ITextureView* target, const BlitRect& rect);

  [[nodiscard]] uint32_t TakeApplications() { return applications_.exchange(0); }

 private:
  enum class Kind : uint8_t { kEasu, kRcas, kCas, kNisScaler, kNisSharpen };
  static constexpr size_t kKindCount = 5;

  struct Image {
    Diligent::ITextureView* view = nullptr;
    Extent size;
  };
  struct Destination {
    Diligent::ITextureView* view = nullptr;
    BlitRect rect;

    [[nodiscard]] Extent Size() const { return {rect.width, rect.height}; }
  };

  [[nodiscard]] static std::string PassName(Kind kind);
  [[nodiscard]] static Extent NisBlock(Kind kind);

  [[nodiscard]] bool CreateObjects();
  [[nodiscard]] std::string DescribeSharpness() const;
  [[nodiscard]] std::string NisText(Kind kind) const;
  [[nodiscard]] Diligent::IShader* GetShader(Kind kind);
  [[nodiscard]] ShaderPass MakePipeline(Kind kind, Diligent::TEXTURE_FORMAT format);
  [[nodiscard]] const ShaderPass& GetPipeline(Kind kind, Diligent::TEXTURE_FORMAT format);
  [[nodiscard]] Diligent::ITexture* Intermediate(size_t step, Extent size);

  // Each of these is false when it could not write its output.
  [[nodiscard]] bool ApplyBilinear(Diligent::IDeviceContext* context, Blitter& blitter, Image image,
                                   const Destination& destination);
  [[nodiscard]] bool ApplyFsr(Diligent::IDeviceContext* context, Image image, const Destination& destination);
  [[nodiscard]] bool ApplyNis(Diligent::IDeviceContext* context, Blitter& blitter, Image image,
                              const Destination& destination);
  [[nodiscard]] bool DrawPass(Diligent::IDeviceContext* context, Kind kind, const Image& input,
                              const Destination& destination);
  [[nodiscard]] bool DispatchNis(Diligent::IDeviceContext* context, const Image& input, Diligent::ITexture* output,
                                 float sharpness);

  [[nodiscard]] std::string DescribePasses(Extent input, Extent output) const;

  Diligent::IRenderDevice* device_ = nullptr;
  Filter filter_ = Filter::kBilinear;
  bool enabled_ = false;
  std::string use_;
  // As the filter's sharpener takes it: RCAS in stops, 0 the sharpest, the others from 0 to 1. None: not sharpened.
  std::optional<float> sharpness_;

  Diligent::RefCntAutoPtr<Diligent::IBuffer> constants_;
  Diligent::RefCntAutoPtr<Diligent::ITexture> nisScalerCoefficients_;
  Diligent::RefCntAutoPtr<Diligent::ITexture> nisSharpeningCoefficients_;
  Diligent::RefCntAutoPtr<Diligent::IShader> vertexShader_;
  std::array<Diligent::RefCntAutoPtr<Diligent::IShader>, kKindCount> shaders_;
  std::map<std::pair<Kind, Diligent::TEXTURE_FORMAT>, ShaderPass> pipelines_;  // One that failed stays, empty.
  std::array<Diligent::RefCntAutoPtr<Diligent::ITexture>, 3> intermediates_;

  std::atomic<uint32_t> applications_ = 0;
  std::pair<Extent, Extent> loggedSizes_;
};

}  // namespace lumabridge
