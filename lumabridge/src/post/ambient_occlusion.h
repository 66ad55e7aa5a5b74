#pragma once

#include <array>
#include <map>
#include <memory>
#include <string_view>

#include "lumabridge/src/post/shader_pass.h"
#include "lumabridge/src/post/view_camera.h"

namespace lumabridge {

// Darkens the creases and contact areas of a 3D view, from its depth buffer (D178). TargetsFor is for the thread that
// executes commands; Apply and KeepSurfaces are for whichever has the context.
class AmbientOcclusion {
 public:
  enum class Quality : uint8_t { kOff, kLow, kMedium, kHigh, kUltra };

  struct Settings {
    Quality quality = Quality::kOff;
    float radius = 0;          // In the game's world units.
    float strength = 1;        // The exponent on the visibility.
    float brightFade = 0.85f;  // The luminance from which the darkening fades out; 1 never fades.
    bool debug = false;        // The multiplier in place of the image.
    bool halfResolution = false;
    int32_t denoisePasses = 0;  // The last included; 0 is one with a temporal upscaler and two without (D187).
    float denoiseBlur = 1.2f;   // The weight of a pixel against its neighbours.
    bool noiseMoves = false;    // Even without a temporal upscaler.
    bool spareTranslucent = true;
  };

  // The working textures for one size of view. Recorded work holds a share of them.
  struct Targets;

  // The view's single-sampled targets, of one size.
  struct Scene {
    Diligent::ITextureView* colorTarget = nullptr;
    Diligent::ITextureView* color = nullptr;
    Diligent::ITextureView* depth = nullptr;
  };
  struct Frame {
    ViewportCamera view;
    uint32_t number = 0;
    bool temporalUpscaler = false;
    bool surfacesKept = false;  // KeepSurfaces ran in this view.
  };

  // An unknown word is off, with a warning.
  [[nodiscard]] static Quality ParseQuality(std::string_view word);
  [[nodiscard]] static std::string_view QualityName(Quality quality);

  // True when it is ready, or is not asked for.
  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device, const Settings& settings);
  [[nodiscard]] bool SparesTranslucent() const { return settings_.spareTranslucent; }

  // Null when they cannot be made.
  [[nodiscard]] std::shared_ptr<const Targets> TargetsFor(Extent size);

  // Before a run of translucent draws, whose light Apply then spares (D188). A view's first copy takes every pixel,
  // later ones only those whose depth has changed.
  void KeepSurfaces(Diligent::IDeviceContext* context, const Targets& targets, const Scene& scene, bool firstCopy);
  // Multiplies the scene's colour. Leaves no target bound.
  void Apply(Diligent::IDeviceContext* context, const Targets& targets, const Scene& scene, const Frame& frame);

 private:
  [[nodiscard]] bool CreateComputePasses();
  [[nodiscard]] bool CreateComputePass(ShaderPass& pass, const char* name, const std::string& text,
                                       std::initializer_list<const char*> inputs,
                                       std::initializer_list<const char*> outputs);
  [[nodiscard]] ShaderPass CreateCompositePass(Diligent::TEXTURE_FORMAT format) const;
  [[nodiscard]] const ShaderPass& CompositePass(Diligent::TEXTURE_FORMAT format);
  void LogSettings() const;

  void SearchHorizons(Diligent::IDeviceContext* context, const Targets& targets, const Scene& scene) const;
  void Denoise(Diligent::IDeviceContext* context, const Targets& targets, const Scene& scene, int32_t passes) const;

  Diligent::IRenderDevice* device_ = nullptr;
  Settings settings_;
  bool initialized_ = false;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> constants_;
  ShaderPass depthPass_;
  ShaderPass mainPass_;
  ShaderPass denoisePass_;
  ShaderPass lastDenoisePass_;
  ShaderPass surfacesPass_;
  std::map<Diligent::TEXTURE_FORMAT, ShaderPass> compositePasses_;  // One that failed stays, empty.
  std::shared_ptr<const Targets> targets_;
};

}  // namespace lumabridge
