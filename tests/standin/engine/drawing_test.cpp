/*
 * Draws small shapes through the device context, reads the target back and compares its texels
 * with values worked out beforehand. The usual path is Describe and Make for a pipeline with its
 * binding, Set for its variables, Use to commit them, then a draw, and Pixels to fetch the result.
 * Colors serve as tags or sums of what a draw had to see, so a wrong texel points to the state
 * that was lost. Bindings, targets and dynamic contents carry over from one call to the next, so
 * the order of the calls is part of what is tested.
 */
#include <thread>

#include "tests/standin/engine/engine_fixture.h"
#include "tests/support/scoped_flag.h"

namespace Diligent {
namespace {

using test::ShaderView;
using test::TargetView;
using testing::ElementsAre;

// With dynamic rendering, and with render pass objects.
class Drawing : public EngineTest, public testing::WithParamInterface<const char*> {
  // A member, because gtest constructs the fixture before it runs SetUp, so the flag is in place
  // by then. Tests that set a flag in their body have to call Reopen after it.
  test::ScopedFlag rendering_{"lumabridge_dynamic_rendering", GetParam()};
};

INSTANTIATE_TEST_SUITE_P(DynamicRendering, Drawing, testing::Values("true", "false"),
                         [](const auto& info) { return info.param; });

TEST_P(Drawing, ClipSpaceHasYUpAndWindingIsAsSeen) {
  // The top left corner, counter-clockwise.
  auto info = Describe(kTintPs, R"(
      const vec2 corners[] = {vec2(-1, 1), vec2(-1, -0.5), vec2(0.5, 1)};
      void main() { gl_Position = vec4(corners[gl_VertexIndex], 0, 1); })");
  // The slanted edge is y = x + 0.5 in clip space, and of the four pixel centers only the top left
  // one, (-0.5, 0.5), lies above it. With the other winding the same triangle faces away and is
  // culled, which leaves all zeros.
  for (const bool counterClockwise : {true, false}) {
    info.GraphicsPipeline.RasterizerDesc = {.CullMode = CULL_MODE_BACK, .FrontCounterClockwise = counterClockwise};
    const auto target = BindNewTarget(2, 2);
    const Pass pass = Make(info);
    pass.Set("Tint", MakeTint(kRed));
    Use(pass);
    context()->Draw({.NumVertices = 3});
    EXPECT_THAT(Pixels(target), ElementsAre(counterClockwise ? kRed : 0, 0, 0, 0));
  }
}

TEST_P(Drawing, StateSurvivesEverythingBetweenTwoDraws) {
  const Pass pass = Make(Describe(R"(
      layout(binding = 0) uniform Tint { vec4 unused; uint rgba; };
      layout(binding = 1) uniform sampler2D picture;
      layout(location = 0) out vec4 color;
      void main() { color = unpackUnorm4x8(rgba) + texelFetch(picture, ivec2(0), 0); })"));
  const Pass paintGreen = MakeCompute(R"(
      layout(binding = 0, rgba8) uniform writeonly image2D result;
      void main() { imageStore(result, ivec2(0), vec4(0, 1, 0, 0)); })");
  const auto picture = lumabridge::MakeTexture(renderDevice(), "picture", 1, 1, TEX_FORMAT_RGBA8_UNORM,
                                               BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS);
  const auto tint = lumabridge::MakeConstantBuffer(renderDevice(), "tint", 32);
  // The four zeros fill the vec4, so that rgba lands at byte 16, where the shader's block has it.
  const auto setTint = [&](uint32_t rgba) { WriteDynamicBuffer(context(), tint, std::array{0u, 0u, 0u, 0u, rgba}); };
  const auto target = BindNewTarget(6);
  pass.Set("Tint", tint);
  pass.Set("picture", ShaderView(picture));
  paintGreen.Set("result", picture->GetDefaultView(TEXTURE_VIEW_UNORDERED_ACCESS), SHADER_TYPE_COMPUTE);

  context()->CopyTexture(
      {.pSrcTexture = Upload(1, 1, TEX_FORMAT_RGBA8_UNORM, std::vector{0u}), .pDstTexture = picture});
  Use(pass);
  setTint(1);
  DrawPixel(0);
  setTint(2);
  DrawPixel(1);
  const Box firstPixel{0, 1, 0, 1};
  // Reads the target that is still bound, so the pass has to stop for the copy and go on
  // afterwards with its pixels kept. The picture now holds 1, and the next pixel becomes 2 + 1 =
  // 3.
  context()->CopyTexture({.pSrcTexture = target, .pSrcBox = &firstPixel, .pDstTexture = picture});
  DrawPixel(2);
  Use(paintGreen);
  context()->DispatchCompute({});
  // Sets the pipeline without committing again: the binding committed for drawing must have
  // outlived the compute one. The dispatch stored 0xFF00 in the picture, so this pixel is 0xFF02.
  context()->SetPipelineState(pass.pipeline);
  DrawPixel(3);
  // The context may move to another thread as long as one thread uses it at a time, which join
  // ensures. Pixel 4 is drawn after a flush with nothing set again.
  std::thread([&] {
    context()->Flush();
    DrawPixel(4);
    device().EndFrameWithoutPresent();
  }).join();
  // The contents of a dynamic buffer last for one frame, and the thread has just ended it, so the
  // tint is written anew before the last draw.
  setTint(5);
  DrawPixel(5);
  EXPECT_THAT(Pixels(target), ElementsAre(1, 2, 3, 0xFF02, 0xFF02, 0xFF05));
}

TEST_P(Drawing, ReleasedObjectsLastUntilTheGpuIsDone) {
  const auto target = BindNewTarget(64);
  const Pass pass = Make(Describe(R"(
      layout(binding = 0) uniform sampler2D picture;
      layout(location = 0) out vec4 color;
      void main() { color = texture(picture, vec2(0.5)); })"));
  std::vector<uint32_t> expected;
  RefCntWeakPtr<ITexture> first;
  for (uint32_t x = 0; x < 64; ++x) {
    const auto picture = Upload(1, 1, TEX_FORMAT_RGBA8_UNORM, std::vector{expected.emplace_back(x + 1)});
    if (x == 0) first = RefCntWeakPtr<ITexture>(picture);
    pass.Set("picture", ShaderView(picture));
    // From the second round on, Set has replaced the last reference to the first picture, so the
    // object goes at once. What it holds on the GPU must stay until the draws recorded with it are
    // done, or the texels below come out wrong.
    EXPECT_EQ(first.IsValid(), x == 0);
    Use(pass);
    DrawPixel(x);
    // Ends a frame after pixels 0, 5, 10 and so on, so releases fall both within a frame and
    // across its end.
    if (x % 5 == 0) device().EndFrameWithoutPresent();
  }
  EXPECT_EQ(Pixels(target), expected);
}

TEST_P(Drawing, TestsDepthAndStencilAndBlendsWithAGapInTheTargets) {
  const auto depth = Upload(3, 1, TEX_FORMAT_D32_FLOAT_S8X24_UINT, std::vector{1.0f, 0.25f, 1.0f});
  const auto color = Upload(3, 1, TEX_FORMAT_RGBA8_UNORM, std::vector(3, kBlue));
  ITextureView* targets[] = {nullptr, TargetView(color)};
  context()->SetRenderTargets(2, targets, TargetView(depth), kTransition);
  // Clears the stencil alone; the uploaded depths must survive for the test below.
  context()->ClearDepthStencil(TargetView(depth), CLEAR_STENCIL_FLAG, 0, 7, kTransition);

  auto info = Describe("layout(location = 1) out vec4 color; void main() { color = vec4(1); }");
  GraphicsPipelineDesc& desc = info.GraphicsPipeline;
  // The cover triangle is counter-clockwise and that is the front here, so the FrontFace stencil
  // operations apply to it. The second blend entry belongs to the second target, the one that is
  // bound.
  desc = {
      .BlendDesc = {true, {{}, {true, BLEND_FACTOR_BLEND_FACTOR, BLEND_FACTOR_ONE}}},
      .RasterizerDesc = {.CullMode = CULL_MODE_NONE, .FrontCounterClockwise = true, .ScissorEnable = true},
      .DepthStencilDesc = {.DepthFunc = COMPARISON_FUNC_LESS_EQUAL,
                           .StencilEnable = true,
                           .FrontFace = {.StencilPassOp = STENCIL_OP_INCR_SAT, .StencilFunc = COMPARISON_FUNC_EQUAL}},
      .NumRenderTargets = 2,
      .RTVFormats = {TEX_FORMAT_UNKNOWN, TEX_FORMAT_RGBA8_UNORM},
      .DSVFormat = TEX_FORMAT_D32_FLOAT_S8X24_UINT};
  // The Pass is gone after this statement, so the context has to keep the pipeline and the binding
  // alive for the draws.
  Use(Make(info));
  // Reaches beyond the target on three sides and leaves out the third pixel. Of the other two, the
  // first passes with 0.5 <= 1 and the second fails with 0.5 > 0.25.
  const Rect firstTwo{-5, -5, 2, 99};
  context()->SetScissorRects(1, &firstTwo, 0, 0);
  context()->SetBlendFactors(std::array{0.2f, 0.0f, 0.0f, 0.0f}.data());
  context()->SetStencilRef(7);
  context()->Draw({.NumVertices = 3});
  // Depth alone would let this one through, as 0.5 <= 0.5. The first draw raised the stencil from
  // 7 to 8, which no longer equals the reference, so red is added once: 0.2 * 255 = 51.
  context()->Draw({.NumVertices = 3});
  EXPECT_THAT(Pixels(color), ElementsAre(kBlue | 51, kBlue, kBlue));
  EXPECT_THAT(Read<float>(depth).texels, ElementsAre(0.5f, 0.25f, 1.0f));
}

TEST_P(Drawing, ReadsVerticesAndIndicesFromDynamicBuffers) {
  struct Vertex {
    float x, y;
    uint32_t rgba;
  };
  auto info = Describe(
      "layout(location = 0) in vec4 tint; layout(location = 0) out vec4 color; void main() { color = tint; }", R"(
      layout(location = 0) in vec2 position;
      layout(location = 1) in vec4 rgba;
      layout(location = 0) out vec4 tint;
      void main() { gl_Position = vec4(position, 0, 1); tint = rgba; })");
  // Two floats, then four bytes read as fractions of 255. Offsets and stride follow from the
  // elements and must come to the 12 bytes of Vertex.
  const LayoutElement elements[] = {{0, 0, 2}, {1, 0, 4, VT_UINT8, true}};
  info.GraphicsPipeline.InputLayout = {elements, 2};
  BufferDesc desc{
      .Size = 3 << 20, .BindFlags = BIND_VERTEX_BUFFER, .Usage = USAGE_DYNAMIC, .CPUAccessFlags = CPU_ACCESS_WRITE};
  const auto vertices = MakeBuffer(desc);
  desc.BindFlags = BIND_INDEX_BUFFER;
  const auto indices = MakeBuffer(desc);

  // Enough frames to go round the dynamic heap twice.
  const auto target = BindNewTarget(100);
  Use(Make(info));
  // Bound once, ahead of the first write. Each write may put the contents elsewhere in the heap,
  // and the draws must follow.
  context()->SetVertexBuffers(0, 1, std::array{vertices.RawPtr()}.data(), nullptr, kTransition);
  context()->SetIndexBuffer(indices, 2, kTransition);
  std::vector<uint32_t> expected;
  for (uint32_t x = 0; x < 100; ++x) {
    const uint32_t rgba = expected.emplace_back(kGreen | x);
    WriteDynamicBuffer(context(), vertices,
                       std::array{Vertex{}, Vertex{-1, -1, rgba}, Vertex{3, -1, rgba}, Vertex{-1, 3, rgba}});
    // The buffer offset of 2 bytes skips one 9 and FirstIndexLocation the other, which leaves 0,
    // 1, 2. BaseVertex makes them 1, 2, 3, past the empty first vertex. Losing any of the three
    // offsets spoils the pixel.
    WriteDynamicBuffer(context(), indices, std::array<uint16_t, 5>{9, 9, 0, 1, 2});
    const Viewport pixel{.TopLeftX = static_cast<float>(x), .Width = 1, .Height = 1};
    context()->SetViewports(1, &pixel, 0, 0);
    context()->DrawIndexed({.NumIndices = 3, .IndexType = VT_UINT16, .FirstIndexLocation = 1, .BaseVertex = 1});
    if (x % 30 == 29) context()->FinishFrame();
  }
  EXPECT_EQ(Pixels(target), expected);
}

TEST_P(Drawing, QueriesSpanPassesAndSubmissions) {
  RefCntAutoPtr<IQuery> occlusion;
  RefCntAutoPtr<IQuery> duration;
  renderDevice()->CreateQuery({.Type = QUERY_TYPE_OCCLUSION}, &occlusion);
  renderDevice()->CreateQuery({.Type = QUERY_TYPE_DURATION}, &duration);
  Use(Make(Describe(kTintPs)));
  // The same queries serve both rounds, with 8 * 4 + 5 = 37 samples and then 3 * 4 + 5 = 17, so a
  // result left from the first round would show.
  for (const uint32_t width : {8, 3}) {
    context()->BeginQuery(duration);
    context()->BeginQuery(occlusion);
    const auto first = BindNewTarget(width, 4);
    context()->Draw({.NumVertices = 3});
    device().EndFrameWithoutPresent();
    const auto second = BindNewTarget(5);
    context()->Draw({.NumVertices = 3});
    context()->EndQuery(occlusion);
    context()->EndQuery(duration);
    // Comes after both queries have ended and must not be counted.
    context()->Draw({.NumVertices = 3});

    QueryDataOcclusion samples;
    QueryDataDuration time;
    EXPECT_FALSE(occlusion->GetData(&samples, sizeof(samples)));
    context()->WaitForIdle();
    ASSERT_TRUE(occlusion->GetData(&samples, sizeof(samples)));
    EXPECT_EQ(samples.NumSamples, width * 4 + 5);
    // A successful read uses the result up, so a second one finds nothing.
    EXPECT_FALSE(occlusion->GetData(&samples, sizeof(samples)));
    ASSERT_TRUE(duration->GetData(&time, sizeof(time)));
    EXPECT_GT(time.Duration, 0u);
    EXPECT_LT(time.Duration, 100 * time.Frequency);
  }
}

TEST_P(Drawing, LeavesOutDrawsThatCannotBeRight) {
  const Pass pass = Make(Describe(kTintPs));
  // Each draw lacks one thing more than the next: first a pipeline, then targets, then a binding.
  // ExpectComplaint empties the list in between, so a message cannot serve two checks.
  context()->Draw({.NumVertices = 3});
  ExpectComplaint("no working pipeline");
  context()->SetPipelineState(pass.pipeline);
  context()->Draw({.NumVertices = 3});
  ExpectComplaint("the render targets are not those of the pipeline");
  const auto target = BindNewTarget(1);
  context()->Draw({.NumVertices = 3});
  ExpectComplaint("no binding");

  pass.Set("Tint", MakeTint(kRed));
  Use(pass);
  // Twelve bytes less an offset of 4 leave two indices where the draw asks for three. The target
  // stays zero because the draw is dropped whole.
  context()->SetIndexBuffer(MakeBuffer({.BindFlags = BIND_INDEX_BUFFER}, std::array{0u, 1u, 2u}), 4, kTransition);
  context()->DrawIndexed({.NumIndices = 3, .IndexType = VT_UINT32});
  ExpectComplaint("the indices are not in the index buffer");
  EXPECT_THAT(Pixels(target), ElementsAre(0));
}

}  // namespace
}  // namespace Diligent
