// From the guest's registers to a pipeline description.
#pragma once

#include <Diligent/render_device.h>
#include <rex/graphics/registers.h>

#include <optional>

#include "lumabridge/src/draw/pipelines/description.h"

namespace lumabridge {

// What a draw has settled beyond its registers.
struct DrawState {
  Diligent::IShader* vertexShader = nullptr;
  Diligent::IShader* pixelShader = nullptr;
  // Of the bound targets; unknown where there is none.
  std::array<Diligent::TEXTURE_FORMAT, PipelineDescription::kColorTargets> colorFormats{};
  Diligent::TEXTURE_FORMAT depthFormat = Diligent::TEX_FORMAT_UNKNOWN;
  uint32_t sampleCount = 1;

  Diligent::PRIMITIVE_TOPOLOGY topology = Diligent::PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  bool polygonal = false;
  uint32_t colorMask = 0;                           // Normalized: four bits for each target.
  rex::graphics::reg::DepthControl depthControl{};  // Normalized.
  int32_t depthBias = 0;
  float slopeScaledDepthBias = 0;
  // Alpha to coverage is replaced by blending (D69).
  bool blendByAlpha = false;
};

[[nodiscard]] PipelineDescription DescribePipeline(const rex::graphics::RegisterFile& registers, const DrawState& draw,
                                                   const Diligent::DeviceFeatures& features);

// The host has one reference and one pair of masks for both faces: the back's when only back faces can be drawn.
[[nodiscard]] rex::graphics::reg::StencilRefMask StencilRefMaskFor(const rex::graphics::RegisterFile& registers,
                                                                   const DrawState& draw);

// Nothing for a type that the host cannot draw unconverted.
[[nodiscard]] std::optional<Diligent::PRIMITIVE_TOPOLOGY> HostTopology(rex::graphics::xenos::PrimitiveType type);
[[nodiscard]] Diligent::BLEND_FACTOR HostBlendFactor(rex::graphics::xenos::BlendFactor factor, bool forAlpha);

}  // namespace lumabridge
