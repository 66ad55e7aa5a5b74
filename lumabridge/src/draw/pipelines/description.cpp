#include "lumabridge/src/draw/pipelines/description.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace lumabridge {
namespace {

using namespace Diligent;

constexpr std::array kColorFormats{TEX_FORMAT_UNKNOWN,    TEX_FORMAT_RGBA16_FLOAT, TEX_FORMAT_RGBA16_SNORM,
                                   TEX_FORMAT_RG32_FLOAT, TEX_FORMAT_RGBA8_UNORM,  TEX_FORMAT_RG16_FLOAT,
                                   TEX_FORMAT_RG16_SNORM, TEX_FORMAT_R32_FLOAT};
constexpr std::array kDepthFormats{TEX_FORMAT_UNKNOWN, TEX_FORMAT_D24_UNORM_S8_UINT, TEX_FORMAT_D32_FLOAT_S8X24_UINT};

bool IsAmong(std::span<const TEXTURE_FORMAT> formats, TEXTURE_FORMAT format) {
  return std::ranges::find(formats, format) != formats.end();
}

// Every kind of state code counts from 1.
template <typename Code>
bool IsCode(Code code, Code last) {
  return code >= 1 && code <= last;
}

bool IsPossible(const PipelineDescription::StencilFace& face) {
  return IsCode(face.fail, STENCIL_OP_DECR_WRAP) && IsCode(face.depthFail, STENCIL_OP_DECR_WRAP) &&
         IsCode(face.pass, STENCIL_OP_DECR_WRAP) && IsCode(face.compare, COMPARISON_FUNC_ALWAYS);
}

bool IsPossible(const PipelineDescription::BlendEquation& equation) {
  return IsCode(equation.source, BLEND_FACTOR_INV_BLEND_FACTOR) &&
         IsCode(equation.destination, BLEND_FACTOR_INV_BLEND_FACTOR) && IsCode(equation.operation, BLEND_OPERATION_MAX);
}

bool HasPossibleColorTargets(const PipelineDescription& description) {
  for (size_t target = 0; target < PipelineDescription::kColorTargets; ++target) {
    const TEXTURE_FORMAT format = description.colorFormats[target];
    const PipelineDescription::Blend& blend = description.blends[target];
    const bool used = format != TEX_FORMAT_UNKNOWN;
    if (!IsAmong(kColorFormats, format) || (used && target >= description.colorTargetCount)) return false;
    if (blend.writeMask > COLOR_MASK_ALL) return false;
    if (blend.enable && !(used && IsPossible(blend.color) && IsPossible(blend.alpha))) return false;
  }
  return description.colorTargetCount <= PipelineDescription::kColorTargets;
}

bool HasPossibleDepthStencil(const PipelineDescription& description) {
  const bool tests = description.depthTest || description.depthWrite || description.stencilEnable;
  return IsAmong(kDepthFormats, description.depthFormat) && (description.depthFormat != TEX_FORMAT_UNKNOWN || !tests) &&
         IsCode(description.depthCompare, COMPARISON_FUNC_ALWAYS) && std::isfinite(description.slopeScaledDepthBias) &&
         (!description.stencilEnable || (IsPossible(description.frontStencil) && IsPossible(description.backStencil)));
}

StencilOpDesc ToStencilOpDesc(const PipelineDescription::StencilFace& face) {
  return {.StencilFailOp = face.fail,
          .StencilDepthFailOp = face.depthFail,
          .StencilPassOp = face.pass,
          .StencilFunc = face.compare};
}

RenderTargetBlendDesc ToBlendDesc(const PipelineDescription::Blend& blend) {
  if (!blend.enable) return {.RenderTargetWriteMask = blend.writeMask};
  return {.BlendEnable = true,
          .SrcBlend = blend.color.source,
          .DestBlend = blend.color.destination,
          .BlendOp = blend.color.operation,
          .SrcBlendAlpha = blend.alpha.source,
          .DestBlendAlpha = blend.alpha.destination,
          .BlendOpAlpha = blend.alpha.operation,
          .RenderTargetWriteMask = blend.writeMask};
}

}  // namespace

size_t PipelineDescription::Hash::operator()(const PipelineDescription& description) const {
  return XXH3_64bits(&description, sizeof description);
}

bool IsPossible(const PipelineDescription& description) {
  // Host targets always have one sample.
  return description.sampleCount == 1 && IsCode(description.topology, PRIMITIVE_TOPOLOGY_LINE_STRIP) &&
         IsCode(description.cullMode, CULL_MODE_BACK) && HasPossibleColorTargets(description) &&
         HasPossibleDepthStencil(description);
}

PipelineDescription MotionDescription(PipelineDescription drawn, IShader* motionVertexShader,
                                      IShader* motionPixelShader) {
  drawn.vertexShader = motionVertexShader;
  drawn.pixelShader = motionPixelShader;
  drawn.colorFormats = {TEX_FORMAT_RG16_FLOAT};
  drawn.colorTargetCount = 1;
  drawn.blends = {};
  drawn.blends[0].writeMask = COLOR_MASK_RED | COLOR_MASK_GREEN;
  drawn.depthWrite = 0;
  drawn.depthCompare = COMPARISON_FUNC_EQUAL;
  drawn.stencilEnable = drawn.stencilReadMask = drawn.stencilWriteMask = 0;
  drawn.frontStencil = drawn.backStencil = {};
  return drawn;
}

GraphicsPipelineDesc ToGraphicsPipelineDesc(const PipelineDescription& description) {
  GraphicsPipelineDesc pipeline{
      .BlendDesc = {.IndependentBlendEnable = true},
      .RasterizerDesc = {.FillMode = description.wireframe ? FILL_MODE_WIREFRAME : FILL_MODE_SOLID,
                         .CullMode = description.cullMode,
                         .FrontCounterClockwise = description.frontCounterClockwise != 0,
                         .DepthClipEnable = description.depthClip != 0,
                         .ScissorEnable = true,
                         .DepthBias = description.depthBias,
                         .SlopeScaledDepthBias = description.slopeScaledDepthBias},
      .DepthStencilDesc = {.DepthEnable = description.depthTest != 0,
                           .DepthWriteEnable = description.depthWrite != 0,
                           .DepthFunc = description.depthCompare,
                           .StencilEnable = description.stencilEnable != 0,
                           .StencilReadMask = description.stencilReadMask,
                           .StencilWriteMask = description.stencilWriteMask},
      .PrimitiveTopology = description.topology,
      .NumRenderTargets = description.colorTargetCount,
      .DSVFormat = description.depthFormat,
      .SmplDesc = {.Count = description.sampleCount},
  };
  if (description.stencilEnable) {
    pipeline.DepthStencilDesc.FrontFace = ToStencilOpDesc(description.frontStencil);
    pipeline.DepthStencilDesc.BackFace = ToStencilOpDesc(description.backStencil);
  }
  std::ranges::copy(description.colorFormats, pipeline.RTVFormats);
  std::ranges::transform(description.blends, pipeline.BlendDesc.RenderTargets, ToBlendDesc);
  return pipeline;
}

}  // namespace lumabridge
