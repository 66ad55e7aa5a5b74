/*
 * Turns the guest's register values and a draw's settled state into the description that keys a
 * host pipeline. DescribePipeline starts from zeroed state, and three helpers fill in the colour
 * targets, the rasterizer and the depth and stencil state, each writing fields of its own. Because
 * descriptions are compared byte by byte, state that has no effect on a draw stays at zero or a
 * fixed value, so that equal draws share one pipeline. The remaining functions translate single
 * guest codes, or choose the stencil register that stands for both faces.
 */
#include "lumabridge/src/draw/pipelines/guest_state.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;
using BlendEquation = PipelineDescription::BlendEquation;

// Source times one plus destination times zero is the source unchanged, the same result as with
// blending off.
constexpr BlendEquation kReplace{BLEND_FACTOR_ONE, BLEND_FACTOR_ZERO, BLEND_OPERATION_ADD};
constexpr BlendEquation kBlendByAlpha{BLEND_FACTOR_SRC_ALPHA, BLEND_FACTOR_INV_SRC_ALPHA, BLEND_OPERATION_ADD};

// The host lists both of these in the guest's order.
COMPARISON_FUNCTION HostCompare(xenos::CompareFunction function) {
  // The host keeps 0 for an unknown function, so the codes are shifted: guest 0 gives NEVER and
  // guest 7 gives ALWAYS.
  return static_cast<COMPARISON_FUNCTION>(COMPARISON_FUNC_NEVER + static_cast<uint32_t>(function));
}
STENCIL_OP HostStencilOp(xenos::StencilOp op) {
  return static_cast<STENCIL_OP>(STENCIL_OP_KEEP + static_cast<uint32_t>(op));
}

BLEND_OPERATION HostBlendOperation(xenos::BlendOp op) {
  switch (op) {
    case xenos::BlendOp::Subtract: return BLEND_OPERATION_SUBTRACT;
    case xenos::BlendOp::Min: return BLEND_OPERATION_MIN;
    case xenos::BlendOp::Max: return BLEND_OPERATION_MAX;
    case xenos::BlendOp::ReverseSubtract: return BLEND_OPERATION_REV_SUBTRACT;
    default: return BLEND_OPERATION_ADD;
  }
}

// The guest's own blending wins over `blendByAlpha`, which applies only where both equations are a
// plain replace. If just one of them differs from a replace, both are recorded. Without blending
// the equations stay zero and only the write mask is kept, so a replace has one form in the key.
PipelineDescription::Blend DescribeBlend(reg::BlendControl control, COLOR_MASK writeMask, bool blendByAlpha) {
  const BlendEquation color{HostBlendFactor(control.colorSource, false),
                            HostBlendFactor(control.colorDestination, false), HostBlendOperation(control.colorOp)};
  const BlendEquation alpha{HostBlendFactor(control.alphaSource, true), HostBlendFactor(control.alphaDestination, true),
                            HostBlendOperation(control.alphaOp)};
  if (color != kReplace || alpha != kReplace) return {1, color, alpha, writeMask};
  if (blendByAlpha) return {1, kBlendByAlpha, kBlendByAlpha, writeMask};
  return {.writeMask = writeMask};
}

void DescribeColorTargets(const RegisterFile& registers, const DrawState& draw, PipelineDescription& description) {
  for (uint8_t target = 0; target < PipelineDescription::kColorTargets; ++target) {
    // Each target owns four bits. With a mask of 0xF00F, target 3 gets (0xF00F >> 12) & 15 = 15,
    // while targets 1 and 2 get 0 and are skipped.
    const auto writeMask = static_cast<COLOR_MASK>((draw.colorMask >> (4 * target)) & COLOR_MASK_ALL);
    if (writeMask == COLOR_MASK_NONE || draw.colorFormats[target] == TEX_FORMAT_UNKNOWN) continue;
    description.colorFormats[target] = draw.colorFormats[target];
    // This is the last written target plus one, not the number written. For 0xF00F with all
    // formats known it ends at 4, and the gaps keep an unknown format.
    description.colorTargetCount = target + 1;
    description.blends[target] = DescribeBlend(registers.BlendControl(target), writeMask, draw.blendByAlpha);
  }
}

// A culled face has no say, whatever its type. There is one wireframe setting for both faces, so a
// single visible face of a type below Triangles is enough to turn it on.
bool AsksForOutlines(reg::RasterControl raster) {
  return raster.polygonMode == xenos::PolygonMode::Dual &&
         ((!raster.cullFront && raster.frontType < xenos::PolygonType::Triangles) ||
          (!raster.cullBack && raster.backType < xenos::PolygonType::Triangles));
}

void DescribeRasterizer(const RegisterFile& registers, bool polygonal, const DeviceFeatures& features,
                        PipelineDescription& description) {
  // Clipping goes off only if the guest disables it and the device can clamp depth instead;
  // without that feature it stays on.
  description.depthClip =
      !(registers.Get<reg::PA_CL_CLIP_CNTL>().clipDisable && features.DepthClamp == DEVICE_FEATURE_STATE_ENABLED);
  // Zero is the host's undefined mode, so even points and lines need an explicit value here. They
  // skip the rest, which leaves winding and wireframe at zero and keeps polygon state out of their
  // keys.
  description.cullMode = CULL_MODE_NONE;
  if (!polygonal) return;
  const auto raster = registers.Get<reg::PA_SU_SC_MODE_CNTL>();
  description.cullMode = raster.cullBack ? CULL_MODE_BACK : raster.cullFront ? CULL_MODE_FRONT : CULL_MODE_NONE;
  description.frontCounterClockwise = !raster.frontIsClockwise;
  description.wireframe = AsksForOutlines(raster) && features.WireframeFill == DEVICE_FEATURE_STATE_ENABLED;
}

void DescribeStencil(const RegisterFile& registers, const DrawState& draw, PipelineDescription& description) {
  const reg::DepthControl& control = draw.depthControl;
  const reg::StencilRefMask masks = StencilRefMaskFor(registers, draw);
  description.stencilEnable = 1;
  // Only the masks go into the description. The stencil reference in the same register is not part
  // of a pipeline, so a change of reference needs no new one.
  description.stencilReadMask = masks.readMask;
  description.stencilWriteMask = masks.writeMask;
  // The order is that of StencilFace: fail, depth fail, pass, compare. The three operations share
  // a type, so a swap would compile unnoticed.
  description.frontStencil = {HostStencilOp(control.stencilFail), HostStencilOp(control.stencilDepthFail),
                              HostStencilOp(control.stencilPass), HostCompare(control.stencilFunction)};
  // Without separate back state both faces behave as the front does, and the back fields must say
  // so rather than stay zero.
  description.backStencil = description.frontStencil;
  if (draw.polygonal && control.backFaceEnable) {
    description.backStencil = {HostStencilOp(control.backStencilFail), HostStencilOp(control.backStencilDepthFail),
                               HostStencilOp(control.backStencilPass), HostCompare(control.backStencilFunction)};
  }
}

void DescribeDepthStencil(const RegisterFile& registers, const DrawState& draw, PipelineDescription& description) {
  const reg::DepthControl& control = draw.depthControl;
  description.depthCompare = COMPARISON_FUNC_ALWAYS;
  // A draw that tests neither depth nor stencil gets no depth format and no bias, so draws that
  // differ only in those share a pipeline.
  if (draw.depthFormat == TEX_FORMAT_UNKNOWN || !(control.depthEnable || control.stencilEnable)) return;
  description.depthFormat = draw.depthFormat;
  description.depthBias = draw.depthBias;
  description.slopeScaledDepthBias = draw.slopeScaledDepthBias;
  if (control.depthEnable) {
    description.depthTest = 1;
    description.depthWrite = control.depthWrite;
    description.depthCompare = HostCompare(control.depthFunction);
  }
  // With stencil alone, the depth test and write stay off and the comparison stays ALWAYS, but the
  // format and bias are already recorded.
  if (control.stencilEnable) DescribeStencil(registers, draw, description);
}

}  // namespace

PipelineDescription DescribePipeline(const RegisterFile& registers, const DrawState& draw,
                                     const DeviceFeatures& features) {
  // Members not named here start at zero, and the helpers rely on that for whatever they leave
  // out.
  PipelineDescription description{.vertexShader = draw.vertexShader,
                                  .pixelShader = draw.pixelShader,
                                  .sampleCount = static_cast<uint8_t>(draw.sampleCount),
                                  .topology = draw.topology};
  DescribeColorTargets(registers, draw, description);
  DescribeRasterizer(registers, draw.polygonal, features, description);
  DescribeDepthStencil(registers, draw, description);
  return description;
}

// Culling the front is not enough: if the back face has no state of its own, the front's register
// still applies. When both faces are drawn, the front's register serves both.
reg::StencilRefMask StencilRefMaskFor(const RegisterFile& registers, const DrawState& draw) {
  const bool backOnly =
      draw.polygonal && draw.depthControl.backFaceEnable && registers.Get<reg::PA_SU_SC_MODE_CNTL>().cullFront;
  return backOnly ? registers.Get<reg::RB_STENCILREFMASK_BF>() : registers.Get<reg::RB_STENCILREFMASK>();
}

// DrawState::topology cannot be empty, so a caller has to deal with the empty result before
// describing the draw.
std::optional<PRIMITIVE_TOPOLOGY> HostTopology(xenos::PrimitiveType type) {
  using enum xenos::PrimitiveType;
  switch (type) {
    case PointList: return PRIMITIVE_TOPOLOGY_POINT_LIST;
    case LineList: return PRIMITIVE_TOPOLOGY_LINE_LIST;
    case LineStrip: return PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case TriangleList: return PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case TriangleStrip: return PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    default: return std::nullopt;
  }
}

// The host takes no colour factors in an alpha equation, so there they become their alpha
// counterparts: SourceColor gives SRC_ALPHA with `forAlpha` and SRC_COLOR without. Zero and codes
// not listed give ZERO.
BLEND_FACTOR HostBlendFactor(xenos::BlendFactor factor, bool forAlpha) {
  using enum xenos::BlendFactor;
  switch (factor) {
    case One: return BLEND_FACTOR_ONE;
    case SourceColor: return forAlpha ? BLEND_FACTOR_SRC_ALPHA : BLEND_FACTOR_SRC_COLOR;
    case OneMinusSourceColor: return forAlpha ? BLEND_FACTOR_INV_SRC_ALPHA : BLEND_FACTOR_INV_SRC_COLOR;
    case SourceAlpha: return BLEND_FACTOR_SRC_ALPHA;
    case OneMinusSourceAlpha: return BLEND_FACTOR_INV_SRC_ALPHA;
    case DestinationColor: return forAlpha ? BLEND_FACTOR_DEST_ALPHA : BLEND_FACTOR_DEST_COLOR;
    case OneMinusDestinationColor: return forAlpha ? BLEND_FACTOR_INV_DEST_ALPHA : BLEND_FACTOR_INV_DEST_COLOR;
    case DestinationAlpha: return BLEND_FACTOR_DEST_ALPHA;
    case OneMinusDestinationAlpha: return BLEND_FACTOR_INV_DEST_ALPHA;
    case ConstantColor:
    case ConstantAlpha: return BLEND_FACTOR_BLEND_FACTOR;
    case OneMinusConstantColor:
    case OneMinusConstantAlpha: return BLEND_FACTOR_INV_BLEND_FACTOR;
    case SourceAlphaSaturate: return BLEND_FACTOR_SRC_ALPHA_SAT;
    default: return BLEND_FACTOR_ZERO;
  }
}

}  // namespace lumabridge
