/*
 * Packs the register state that affects a draw's translated code into one key per shader stage,
 * and tests whether two keys fit together. ShaderKeysFor gives both stages the same interpolator
 * mask, so that one writes what the other reads. KeysLink unpacks finished keys and needs no
 * registers or shaders.
 */
#include "lumabridge/src/draw/shaders/shader_keys.h"
#include <rex/graphics/draw_util.h>

namespace lumabridge {
namespace {

using namespace rex::graphics;

constexpr uint32_t kAllInterpolators = (1u << xenos::kInterpolatorCount) - 1;

uint32_t CentroidInterpolators(const RegisterFile& registers) {
  // With one sample per pixel the centroid is the centre, so 0 avoids a second translation that
  // would draw the same.
  if (registers.Get<reg::RB_SURFACE_INFO>().msaa == xenos::MsaaSamples::One) return 0;
  switch (registers.Get<reg::SQ_CONTEXT_MISC>().sampleControl) {
    case xenos::SampleControl::CentroidsOnly: return kAllInterpolators;
    case xenos::SampleControl::CentersOnly: return 0;
    // A set bit means centre, so the mask is inverted: 0101 in the lowest four bits gives centroid
    // sampling for 1010.
    default: return ~registers.Get<reg::SQ_INTERPOLATOR_CNTL>().sampledAtCenter & kAllInterpolators;
  }
}

// Early tests would write depth and stencil for pixels that the shader or its alpha then discards,
// or test a depth that the shader replaces.
bool AllowsEarlyDepthStencil(const ShaderAnalysis& shader, reg::ColorControl control) {
  if (shader.killsPixels || shader.writesDepth || shader.exportsToMemory) return false;
  // Bit 0 is colour target 0; a shader that does not write it passes whatever `control` holds.
  return !(shader.writtenColorTargets & 1) || !CoverageDependsOnAlpha(control);
}

}  // namespace

ShaderKeys ShaderKeysFor(const SpirvShaderTranslator& translator, const RegisterFile& registers,
                         const SpirvShader& vertexShader, const SpirvShader* pixelShader,
                         HostVertexShaderType hostType) {
  const auto control = registers.Get<reg::SQ_PROGRAM_CNTL>();
  const bool points = registers.Get<reg::VGT_DRAW_INITIATOR>().primitiveType == xenos::PrimitiveType::PointList;
  const InterpolatorInputs inputs =
      pixelShader ? pixelShader->GetInterpolatorInputs(control, registers.Get<reg::SQ_CONTEXT_MISC>())
                  : InterpolatorInputs{};
  // Empty without a pixel shader, so such draws do not get vertex keys that differ by
  // interpolators.
  const uint32_t interpolators = inputs.mask & vertexShader.Analysis().writtenInterpolators;

  auto vertex = translator.GetDefaultVertexShaderModification(vertexShader.GetDynamicRegisterCount(control), hostType);
  vertex.interpolators = interpolators;
  // The bit has two meanings: for the PointList host type, that the pixel shader takes generated
  // parameters; otherwise, that a point list's shader writes its point size.
  vertex.pointOutput = hostType == HostVertexShaderType::PointList ? inputs.paramGen.has_value()
                                                                   : points && vertexShader.Analysis().writesPointSize;
  vertex.userPlaneMode = registers.Get<reg::PA_CL_CLIP_CNTL>().userPlaneMode;
  if (!pixelShader) return {vertex.Key(), 0};

  auto pixel = translator.GetDefaultPixelShaderModification(pixelShader->GetDynamicRegisterCount(control));
  pixel.interpolators = interpolators;
  pixel.centroidInterpolators = CentroidInterpolators(registers) & interpolators;
  pixel.paramGen = inputs.paramGen.has_value();
  pixel.paramGenInterpolator = inputs.paramGen.value_or(0);
  pixel.paramGenPoint = inputs.paramGen && points;
  pixel.earlyDepthStencil = AllowsEarlyDepthStencil(pixelShader->Analysis(), registers.Get<reg::RB_COLORCONTROL>());
  return {vertex.Key(), pixel.Key()};
}

bool KeysLink(ShaderKeys keys) {
  const auto vertex = VertexModification::FromKey(keys.vertex);
  const auto pixel = PixelModification::FromKey(keys.pixel);
  const bool hasPointCoordinates = vertex.hostType == HostVertexShaderType::PointList && vertex.pointOutput;
  // Spare vertex outputs are fine, missing ones are not: pixel 0110 with vertex 0010 leaves 0100
  // and fails, while vertex 0111 links.
  return (pixel.interpolators & ~vertex.interpolators) == 0 && (hasPointCoordinates || !pixel.paramGenPoint);
}

}  // namespace lumabridge
