#pragma once

#include <atomic>
#include <map>
#include <string_view>

#include "lumabridge/src/post/shader_pass.h"

namespace lumabridge {

// Smooths the edges of a finished image in place. For whichever thread has the context, but for TakeApplications.
class Antialiasing {
 public:
  enum class Mode { kOff, kFxaa, kSmaa };

  // An unknown word is SMAA, with a warning.
  [[nodiscard]] static Mode ParseMode(std::string_view word);
  [[nodiscard]] static std::string_view ModeName(Mode mode);

  // False, and off, when the mode cannot be set up.
  bool Initialize(Diligent::IRenderDevice* device, Mode mode);
  [[nodiscard]] Mode CurrentMode() const { return mode_; }
  [[nodiscard]] bool On() const { return mode_ != Mode::kOff; }

  // `target` is a render-target view of a texture's first slice. Leaves no target bound.
  void Apply(Diligent::IDeviceContext* context, Diligent::ITextureView* target);

  [[nodiscard]] uint32_t TakeApplications() { return applications_.exchange(0); }

 private:
  using Texture = Diligent::RefCntAutoPtr<Diligent::ITexture>;

  [[nodiscard]] bool SetUpSmaa();
  [[nodiscard]] ShaderPass CreatePass(const std::string& name, std::string_view vertexMain, std::string_view pixelMain,
                                      std::vector<ShaderPass::Texture> inputs, Diligent::TEXTURE_FORMAT format) const;
  [[nodiscard]] const ShaderPass& FinalPass(Diligent::TEXTURE_FORMAT format);
  [[nodiscard]] bool EnsureTargets(Extent size, Diligent::TEXTURE_FORMAT format);
  void FindSmaaWeights(Diligent::IDeviceContext* context);

  Diligent::IRenderDevice* device_ = nullptr;
  Mode mode_ = Mode::kOff;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> constants_;
  ShaderPass edgePass_;
  ShaderPass weightPass_;
  std::map<Diligent::TEXTURE_FORMAT, ShaderPass> finalPasses_;  // One that failed stays, empty.
  Texture area_;
  Texture search_;
  Texture input_;
  Texture edges_;
  Texture weights_;
  std::atomic<uint32_t> applications_ = 0;
};

}  // namespace lumabridge
