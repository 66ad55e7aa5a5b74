/*
 * Builds and runs post-processing passes on Diligent, each a pipeline with a resource binding and
 * pointers to that binding's texture variables. Graphics and Compute describe the pipeline and
 * leave the rest to CreateBinding; Draw and Dispatch then put the given views in place through
 * Commit and record the work. A step that fails leaves the pass without a binding, so callers must
 * test the pass before they draw or dispatch with it.
 */
#include "lumabridge/src/post/shader_pass.h"

#include <rex/logging.h>

#include <cassert>

namespace lumabridge {

using namespace Diligent;

namespace {

constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;

// Holds the arrays that a pipeline's description points to.
class Layout {
 public:
  Layout(SHADER_TYPE stage, const ShaderPass::Resources& resources) {
    for (const auto& [name, sampler] : resources.textures) {
      // Dynamic, because Commit sets other views on the same binding from one draw or dispatch to
      // the next.
      variables_.push_back({stage, name, SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC});
      if (sampler) samplers_.push_back({stage, name, *sampler});
    }
    if (resources.linearSampler) samplers_.push_back({stage, resources.linearSampler, kLinearClampSampler});
  }

  // The result points into this object's vectors, so the Layout must live until the pipeline has
  // been created. Variables not listed, such as the constant block, take the static default.
  [[nodiscard]] PipelineResourceLayoutDesc Desc() const {
    return {SHADER_RESOURCE_VARIABLE_TYPE_STATIC, variables_.data(), static_cast<uint32_t>(variables_.size()),
            samplers_.data(), static_cast<uint32_t>(samplers_.size())};
  }

 private:
  std::vector<ShaderResourceVariableDesc> variables_;
  std::vector<ImmutableSamplerDesc> samplers_;
};

}  // namespace

std::string JoinShaderText(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) {
    text += piece;
    // Keeps a directive at the start of one piece from landing on the last line of the piece
    // before: "a" and "b\n" give "a\nb\n".
    if (!text.ends_with('\n')) text += '\n';
  }
  return text;
}

ShaderPass ShaderPass::Graphics(IRenderDevice* device, const char* name, IShader* vertexShader, IShader* pixelShader,
                                const Resources& resources, const Output& output) {
  ShaderPass pass;
  if (!vertexShader || !pixelShader) return pass;

  const Layout layout(SHADER_TYPE_PIXEL, resources);
  GraphicsPipelineStateCreateInfo info;
  info.PSODesc = {name, layout.Desc()};
  info.pVS = vertexShader;
  info.pPS = pixelShader;
  GraphicsPipelineDesc& state = info.GraphicsPipeline;
  state.NumRenderTargets = 1;
  state.RTVFormats[0] = output.format;
  state.BlendDesc.RenderTargets[0] = output.blend;
  state.RasterizerDesc = {.CullMode = CULL_MODE_NONE, .ScissorEnable = true};
  state.DepthStencilDesc = {.DepthEnable = false, .DepthWriteEnable = false};
  device->CreateGraphicsPipelineState(info, &pass.pipeline_);
  pass.CreateBinding(SHADER_TYPE_PIXEL, resources);
  return pass;
}

ShaderPass ShaderPass::Compute(IRenderDevice* device, const char* name, IShader* shader, const Resources& resources) {
  ShaderPass pass;
  if (!shader) return pass;

  const Layout layout(SHADER_TYPE_COMPUTE, resources);
  ComputePipelineStateCreateInfo info;
  info.PSODesc = {name, layout.Desc()};
  info.pCS = shader;
  device->CreateComputePipelineState(info, &pass.pipeline_);
  pass.CreateBinding(SHADER_TYPE_COMPUTE, resources);
  return pass;
}

void ShaderPass::CreateBinding(SHADER_TYPE stage, const Resources& resources) {
  if (!pipeline_) return;
  for (const SHADER_TYPE user : {SHADER_TYPE_VERTEX, stage}) {
    if (auto* block = pipeline_->GetStaticVariableByName(user, resources.constantsName))
      block->Set(resources.constants);
  }
  // Static variables are copied into the binding here, so the constant block has to be set on the
  // pipeline before this call.
  pipeline_->CreateShaderResourceBinding(&binding_, /*initStaticResources=*/true);
  if (!binding_) return;
  // A texture that the shader does not use gives a null entry. It is kept, so that indices still
  // match the caller's views, and Commit skips it.
  for (const Texture& texture : resources.textures)
    textures_.push_back(binding_->GetVariableByName(stage, texture.name));
}

void ShaderPass::Commit(IDeviceContext* context, Views views) const {
  assert(views.size() == textures_.size());
  for (size_t index = 0; index < textures_.size(); ++index) {
    if (textures_[index]) textures_[index]->Set(views.begin()[index]);
  }
  context->SetPipelineState(pipeline_);
  context->CommitShaderResources(binding_, kTransition);
}

void ShaderPass::Draw(IDeviceContext* context, Views views, ITextureView* target, const BlitRect& rect) const {
  // Bound before ConfineDrawsTo, because Diligent resets the viewport to the whole target when
  // render targets are set.
  context->SetRenderTargets(1, &target, nullptr, kTransition);
  ConfineDrawsTo(context, rect);
  Commit(context, views);
  // No vertex buffer or input layout exists, so the vertex shader has to derive the three corners
  // from the vertex index.
  context->Draw({.NumVertices = 3});
}

void ShaderPass::Draw(IDeviceContext* context, Views views, ITextureView* target) const {
  Draw(context, views, target, WholeRect(SizeOf(target->GetTexture())));
}

void ShaderPass::Dispatch(IDeviceContext* context, Views views, Extent area, Extent group) const {
  Commit(context, views);
  // Rounds up so that a partial group still covers the edge: 1921 pixels in groups of 8 give (1921
  // + 7) / 8 = 241, and 1920 give 240. Neither side of the group may be zero.
  context->DispatchCompute(
      {(area.width + group.width - 1) / group.width, (area.height + group.height - 1) / group.height});
}

ShaderPass ReportIfMissing(ShaderPass pass, std::string_view name) {
  if (!pass) rex::LogError("[lumabridge] {}: no pipeline", name);
  return pass;
}

void UnbindRenderTargets(IDeviceContext* context) { context->SetRenderTargets(0, nullptr, nullptr, kTransition); }

}  // namespace lumabridge
