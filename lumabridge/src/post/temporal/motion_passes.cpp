/*
 * Draws two full-screen passes over a view's depth: one writes the motion that the camera alone
 * gives each pixel, the other copies the depth into a colour texture. CreatePass builds both from
 * the same vertex shader, constant buffer and common GLSL, with a fragment body and target format
 * of their own. CreateCameraMotionPass makes the shared objects, so it runs first. Likewise
 * DrawCameraMotion fills the constants that CopyDepth relies on later in the same frame.
 */
#include "lumabridge/src/post/temporal/motion_passes.h"

#include <Diligent/map_helper.h>

#include <string>

#include "lumabridge/shaders.h"
#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;

namespace {

constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
constexpr const char* kDepthVariable = "depthTex";

// As motion_common.glsl declares it.
struct MotionConstants {
  ViewMatrix reprojection;
  std::array<float, 4> size;
  std::array<float, 4> jitter;
  std::array<float, 4> depthRange;
};
// A 64-byte matrix and three vectors of 16 bytes: 64 + 48 = 112. A change on one side only would
// make the shader read wrong values.
static_assert(sizeof(MotionConstants) == 112);

}  // namespace

bool MotionPasses::CreateCameraMotionPass(IRenderDevice* device) {
  constants_ = MakeConstantBuffer(device, "Lumabridge motion vector constants", sizeof(MotionConstants));
  vertexShader_ = MakeShader(device, GlslStage::kVertex, shaders::kFullScreenVert, "Lumabridge motion vectors VS");
  cameraMotion_ = CreatePass(device, "Lumabridge motion vectors", shaders::kCameraMotionFrag, kMotionVectorFormat);
  return cameraMotion_.binding != nullptr;
}

bool MotionPasses::CreateDepthCopyPass(IRenderDevice* device) {
  depthCopy_ = CreatePass(device, "Lumabridge FSR depth copy", shaders::kDepthCopyFrag, kDepthCopyFormat);
  return depthCopy_.binding != nullptr;
}

MotionPasses::Pass MotionPasses::CreatePass(IRenderDevice* device, const std::string& name, std::string_view body,
                                            TEXTURE_FORMAT format) const {
  const auto pixelShader = MakeShader(device, GlslStage::kFragment,
                                      std::string(shaders::kMotionCommonGlsl).append(body), (name + " PS").c_str());
  // The shared objects are missing if CreateCameraMotionPass failed or has not run; the empty Pass
  // then makes the caller return false through its null binding.
  if (!constants_ || !vertexShader_ || !pixelShader) return {};

  // Dynamic, because Draw sets a depth view on the same binding object before each draw.
  static constexpr ShaderResourceVariableDesc kDepth{SHADER_TYPE_PIXEL, kDepthVariable,
                                                     SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC};
  // Point sampling, since a blend of depths across an edge belongs to no surface.
  static constexpr ImmutableSamplerDesc kSampler{SHADER_TYPE_PIXEL, kDepthVariable, kPointClampSampler};
  GraphicsPipelineStateCreateInfo info;
  info.PSODesc = {
      .Name = name.c_str(),
      .ResourceLayout = {
          .Variables = &kDepth, .NumVariables = 1, .ImmutableSamplers = &kSampler, .NumImmutableSamplers = 1}};
  info.pVS = vertexShader_;
  info.pPS = pixelShader;
  info.GraphicsPipeline = {.RasterizerDesc = {.CullMode = CULL_MODE_NONE},
                           .DepthStencilDesc = {.DepthEnable = false, .DepthWriteEnable = false},
                           .NumRenderTargets = 1,
                           .RTVFormats = {format}};

  Pass pass;
  device->CreateGraphicsPipelineState(info, &pass.pipeline);
  if (!pass.pipeline) return {};
  // Static variables are set on the pipeline before the binding is created, which then takes them
  // over, so Draw has only the depth left to set.
  pass.pipeline->GetStaticVariableByName(SHADER_TYPE_PIXEL, "MotionConstants")->Set(constants_);
  pass.pipeline->CreateShaderResourceBinding(&pass.binding, /*initStaticResources=*/true);
  return pass;
}

void MotionPasses::DrawCameraMotion(IDeviceContext* context, ITextureView* depth, ITexture* target,
                                    const Matrix4& reprojection, const Jitter& jitter, PlaneDepths planes) {
  const auto width = static_cast<float>(target->GetDesc().Width);
  const auto height = static_cast<float>(target->GetDesc().Height);
  // The shaders divide by the difference.
  if (planes.nearPlane == planes.farPlane) planes.farPlane += 1;
  WriteDynamicBuffer(context, constants_,
                     MotionConstants{.reprojection = ToViewMatrix(reprojection),
                                     .size = {width, height, 1 / width, 1 / height},
                                     .jitter = {jitter[0], jitter[1]},
                                     .depthRange = {planes.nearPlane, planes.farPlane}});
  cameraMotion_.Draw(context, depth, target);
}

void MotionPasses::CopyDepth(IDeviceContext* context, ITextureView* depth, ITexture* target) {
  depthCopy_.Draw(context, depth, target);
}

void MotionPasses::Pass::Draw(IDeviceContext* context, ITextureView* depth, ITexture* target) const {
  ITextureView* view = target->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET);
  // No depth buffer is bound, since the view's depth is read as a texture here and cannot be
  // attached for writing too. Diligent also sets the viewport to the target's size.
  context->SetRenderTargets(1, &view, nullptr, kTransition);
  context->SetPipelineState(pipeline);
  binding->GetVariableByName(SHADER_TYPE_PIXEL, kDepthVariable)->Set(depth);
  context->CommitShaderResources(binding, kTransition);
  // No vertex buffer is used: the vertex shader has to place one triangle over the whole target by
  // itself.
  context->Draw({.NumVertices = 3});
}

}  // namespace lumabridge
