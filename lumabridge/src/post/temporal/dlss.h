#pragma once

#include <Diligent/super_resolution.h>
#include <Diligent/texture.h>

#include <optional>
#include <string>
#include <string_view>

#include "lumabridge/src/post/temporal/view_inputs.h"

namespace lumabridge {

// What lumabridge_dlss_model asks for.
struct DlssModel {
  // Logs a text that names no model, and gives the default for it.
  [[nodiscard]] static DlssModel Parse(std::string_view text);
  [[nodiscard]] std::string Description() const;

  std::string_view name = "Transformer";  // Empty when a preset was asked for by its letter.
  uint8_t preset = 0;                     // 0: NVIDIA's default for the mode; 1 to 26: presets A to Z.
};

// NVIDIA DLSS, through the engine's super-resolution module. For the thread that has the immediate context.
class Dlss {
 public:
  // It keeps the game's targets alive, because it may run in the next frame (D164).
  struct Evaluation {
    Diligent::RefCntAutoPtr<Diligent::ITexture> color;
    Diligent::RefCntAutoPtr<Diligent::ITextureView> depth;
    Diligent::ITexture* motionVectors = nullptr;
    Diligent::ITexture* output = nullptr;
    Jitter jitter{};
    bool reset = false;
    bool reversedDepth = false;
  };

  // Looks for DLSS among the engine's upscalers. Logs why it fails.
  [[nodiscard]] bool Load(Diligent::IRenderDevice* device, bool verboseLog);
  [[nodiscard]] const Diligent::SuperResolutionInfo& Variant() const { return variant_; }
  // Zeros when DLSS has no such mode.
  [[nodiscard]] Diligent::SuperResolutionSourceSettings InputSize(
      uint32_t outputWidth, uint32_t outputHeight, Diligent::SUPER_RESOLUTION_OPTIMIZATION_TYPE mode) const;

  // Replaces the instance, with its history and whatever evaluation it kept. Fills in the variant.
  [[nodiscard]] bool Create(Diligent::SuperResolutionDesc desc);
  [[nodiscard]] bool HasEvaluated() const { return evaluated_; }

  void Evaluate(Diligent::IDeviceContext* context, const Evaluation& evaluation);
  void Keep(Evaluation evaluation) { kept_ = std::move(evaluation); }
  // False when none was kept.
  bool EvaluateKept(Diligent::IDeviceContext* context);

 private:
  Diligent::RefCntAutoPtr<Diligent::ISuperResolutionFactory> factory_;
  Diligent::SuperResolutionInfo variant_;
  Diligent::RefCntAutoPtr<Diligent::ISuperResolution> instance_;
  bool evaluated_ = false;
  std::optional<Evaluation> kept_;
};

}  // namespace lumabridge
