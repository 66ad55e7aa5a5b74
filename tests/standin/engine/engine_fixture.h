/*
 * Gives the engine tests short ways to build shaders, pipelines, buffers and targets, to draw, and
 * to read back texels and complaints. Describe yields a create info that a test may alter before
 * Make turns it into a Pass; Set fills the binding of that Pass, and Use hands both to the
 * context. The fixture keeps the shaders alive until the test ends, while the other objects belong
 * to whoever receives them.
 */
#pragma once

#include <Diligent/interfaces_vk.h>
#include <Diligent/map_helper.h>
#include <gmock/gmock.h>

#include "tests/support/gpu/gpu_test.h"

namespace Diligent {

inline constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
inline constexpr auto kNoTransition = RESOURCE_STATE_TRANSITION_MODE_NONE;

// As words of an RGBA8 texture.
inline constexpr uint32_t kRed = 0xFF0000FF;
// Red is the lowest byte, so a small number can be ORed in as a tag: kGreen | 5 is green with a
// red of 5.
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFFFF0000;

// Covers the viewport counter-clockwise, at depth 0.5.
inline constexpr std::string_view kCoverVs = R"(
    void main() { gl_Position = vec4(vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2) * 2.0 - 1.0, 0.5, 1); })";

// Variables are found by the block's name, "Tint", whatever set and binding the text gives. The
// low byte of the word becomes red, so a tint comes back from an RGBA8 target as the same word.
inline constexpr std::string_view kTintPs = R"(
    layout(set = 3, binding = 7) uniform Tint { uint rgba; } tint;
    layout(location = 0) out vec4 color;
    void main() { color = unpackUnorm4x8(tint.rgba); })";

class EngineTest : public test::GpuTest {
 protected:
  RefCntAutoPtr<IShader> Shader(lumabridge::GlslStage stage, std::string_view text) {
    auto shader = lumabridge::MakeShader(renderDevice(), stage, text, "test shader");
    EXPECT_TRUE(shader) << log.Text();
    return shaders_.emplace_back(shader);
  }

  // Into one RGBA8 target, without culling or depth, every variable dynamic.
  GraphicsPipelineStateCreateInfo Describe(std::string_view pixelShader, std::string_view vertexShader = kCoverVs) {
    GraphicsPipelineStateCreateInfo info;
    // Dynamic variables may be set again after a commit, which tests that swap pictures or buffers
    // between draws need.
    info.PSODesc = {"test pipeline", {SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC}};
    info.GraphicsPipeline = {.RasterizerDesc = {.CullMode = CULL_MODE_NONE},
                             .DepthStencilDesc = {.DepthEnable = false},
                             .NumRenderTargets = 1,
                             .RTVFormats = {TEX_FORMAT_RGBA8_UNORM}};
    info.pVS = Shader(lumabridge::GlslStage::kVertex, vertexShader);
    info.pPS = Shader(lumabridge::GlslStage::kFragment, pixelShader);
    return info;
  }

  struct Pass {
    RefCntAutoPtr<IPipelineState> pipeline;
    RefCntAutoPtr<IShaderResourceBinding> binding;

    // The stage has to be given for anything but a pixel shader. The name must exist in that
    // stage, since a lookup that finds nothing returns null.
    void Set(const char* name, IDeviceObject* object, SHADER_TYPE stage = SHADER_TYPE_PIXEL) const {
      binding->GetVariableByName(stage, name)->Set(object);
    }
  };

  Pass Make(const GraphicsPipelineStateCreateInfo& info) {
    Pass pass;
    renderDevice()->CreateGraphicsPipelineState(info, &pass.pipeline);
    // Passing true copies the static variables into the binding, so they must be set on the
    // signature before Make. A refused pipeline leaves both members null, which tests of refusals
    // check.
    if (pass.pipeline) pass.pipeline->CreateShaderResourceBinding(&pass.binding, true);
    return pass;
  }

  Pass MakeCompute(std::string_view text) {
    ComputePipelineStateCreateInfo info;
    info.PSODesc = {"test compute pipeline", {SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC}};
    info.pCS = Shader(lumabridge::GlslStage::kCompute, text);
    Pass pass;
    renderDevice()->CreateComputePipelineState(info, &pass.pipeline);
    pass.pipeline->CreateShaderResourceBinding(&pass.binding, true);
    return pass;
  }

  void Use(const Pass& pass) {
    context()->SetPipelineState(pass.pipeline);
    context()->CommitShaderResources(pass.binding, kTransition);
  }

  // Cleared to zeros, and bound.
  RefCntAutoPtr<ITexture> BindNewTarget(uint32_t width, uint32_t height = 1, ITextureView* depth = nullptr) {
    auto texture = MakeTarget(width, height, TEX_FORMAT_RGBA8_UNORM);
    ITextureView* view = test::TargetView(texture);
    // Binding also sets a viewport over the whole target; tests that call Draw without
    // SetViewports rely on it.
    context()->SetRenderTargets(1, &view, depth, kTransition);
    context()->ClearRenderTarget(view, std::array<float, 4>{}.data(), kTransition);
    return texture;
  }

  RefCntAutoPtr<IBuffer> MakeBuffer(BufferDesc desc, std::span<const uint32_t> words = {}) {
    const BufferData data{words.data(), words.size_bytes()};
    // Three words with no size given make a buffer of 12 bytes. A size that is given stays as it
    // is.
    if (desc.Size == 0) desc.Size = data.DataSize;
    RefCntAutoPtr<IBuffer> buffer;
    renderDevice()->CreateBuffer(desc, &data, &buffer);
    return buffer;
  }

  RefCntAutoPtr<IBuffer> MakeTint(uint32_t rgba) {
    auto buffer = lumabridge::MakeConstantBuffer(renderDevice(), "tint", 16);
    // Dynamic contents last for one frame, so make the tint in the frame that draws with it.
    WriteDynamicBuffer(context(), buffer, rgba);
    return buffer;
  }

  void DrawPixel(float x) {
    // The cover triangle is cut to this viewport, so one texel of the top row changes. The
    // viewport stays in force for later draws.
    const Viewport pixel{.TopLeftX = x, .Width = 1, .Height = 1};
    context()->SetViewports(1, &pixel, 0, 0);
    context()->Draw({.NumVertices = 3});
  }

  std::vector<uint32_t> Pixels(ITexture* texture) { return Read<uint32_t>(texture).texels; }

  void ExpectComplaint(std::string_view text) {
    // Takes all complaints and wants one to match; the others are dropped. Tests that care about
    // their number call TakeComplaints themselves.
    EXPECT_THAT(validation.TakeComplaints(), testing::Contains(testing::HasSubstr(std::string(text))));
  }

 private:
  // Create infos carry plain pointers, so the shaders need an owner that outlives the Describe
  // call.
  std::vector<RefCntAutoPtr<IShader>> shaders_;
};

}  // namespace Diligent
