/*
 * Checks how pipelines are made: against a shared resource signature, with immutable samplers,
 * from damaged descriptions, in the background, through a saved cache, and linked from parts.
 * Successful pipelines are judged by the pixels they draw, refused ones by a null pipeline and the
 * complaint that goes with it. Static variables are set on the signature before a binding is made,
 * and flags are set before Reopen, because both are picked up at that moment. Damaged cache data
 * must still give a cache, if an empty one.
 */
#include <xxhash.h>

#include <cstring>
#include <functional>

#include "tests/standin/engine/engine_fixture.h"
#include "tests/support/corruption.h"
#include "tests/support/scoped_flag.h"

namespace Diligent {
namespace {

using testing::ElementsAre;

class Pipelines : public EngineTest {
 protected:
  RefCntAutoPtr<IPipelineResourceSignature> MakeSignature() {
    // The two entries named "Tint" differ in stage and in kind: the pixel one is static and set on
    // the signature, the vertex one is set in each binding. No shader here reads "unused", which
    // is left unset throughout.
    const PipelineResourceDesc resources[] = {
        {SHADER_TYPE_VERTEX, "Tint"},
        {SHADER_TYPE_PIXEL, "unused", SHADER_RESOURCE_TYPE_TEXTURE_SRV},
        {SHADER_TYPE_PIXEL, "Tint", SHADER_RESOURCE_TYPE_CONSTANT_BUFFER, SHADER_RESOURCE_VARIABLE_TYPE_STATIC},
        {SHADER_TYPE_PIXEL, "picture", SHADER_RESOURCE_TYPE_TEXTURE_SRV},
        {SHADER_TYPE_PIXEL, "filtering", SHADER_RESOURCE_TYPE_SAMPLER}};
    RefCntAutoPtr<IPipelineResourceSignature> signature;
    renderDevice()->CreatePipelineResourceSignature({"test signature", resources, std::size(resources)}, &signature);
    return signature;
  }

  RefCntAutoPtr<IPipelineStateCache> OpenCache(std::span<const std::byte> data) {
    RefCntAutoPtr<IPipelineStateCache> cache;
    // An empty span asks for a new cache. Data that does not check out is logged and gives an
    // empty cache rather than null.
    renderDevice()->CreatePipelineStateCache({"test cache", data.data(), data.size()}, &cache);
    return cache;
  }
};

TEST_F(Pipelines, OneBindingServesEveryPipelineOfASignature) {
  const auto signature = MakeSignature();
  IPipelineResourceSignature* signatures[] = {signature};
  // Both stages have a "Tint" of their own, and the shaders' sets and bindings collide.
  auto sampling = Describe(R"(
      layout(set = 1, binding = 0) uniform Tint { uint rgba; };
      layout(set = 1, binding = 0) uniform texture2D picture;
      layout(set = 2, binding = 0) uniform sampler filtering;
      layout(location = 0) in vec4 fromVertex;
      layout(location = 0) out vec4 color;
      void main() { color = fromVertex + unpackUnorm4x8(rgba) + texture(sampler2D(picture, filtering), vec2(1.25, 0)); })",
                           R"(
      layout(set = 1, binding = 0) uniform Tint { uint rgba; };
      layout(location = 0) out vec4 fromVertex;
      void main() {
        gl_Position = vec4(vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2) * 2.0 - 1.0, 0, 1);
        fromVertex = unpackUnorm4x8(rgba);
      })");
  auto plain = Describe(kTintPs);
  // The signature has nothing named "Other", so this pipeline is refused even though main never
  // reads the block.
  auto foreign = Describe("layout(binding = 0) uniform Other { vec4 a; }; void main() {}");
  for (auto* info : {&sampling, &plain, &foreign}) {
    info->ppResourceSignatures = signatures;
    info->ResourceSignaturesCount = 1;
  }
  EXPECT_FALSE(Make(foreign).pipeline);
  ExpectComplaint("no place for 'Other'");

  // Comes before Make(sampling), since the binding copies the static variables when it is created.
  signature->GetStaticVariableByName(SHADER_TYPE_PIXEL, "Tint")->Set(MakeTint(0x01));
  EXPECT_FALSE(signature->GetStaticVariableByName(SHADER_TYPE_VERTEX, "Tint"));
  const Pass pass = Make(sampling);
  EXPECT_FALSE(pass.binding->GetVariableByName(SHADER_TYPE_PIXEL, "Tint"));
  pass.Set("Tint", MakeTint(0x0200), SHADER_TYPE_VERTEX);
  // The shader samples at 1.25, which wraps to 0.25, the center of the first texel, and gives
  // 0x030000. Clamping would give 0x040000 from the second.
  pass.Set("picture", test::ShaderView(Upload(2, 1, TEX_FORMAT_RGBA8_UNORM, std::vector{0x030000u, 0x040000u})));
  RefCntAutoPtr<ISampler> wrapping;
  renderDevice()->CreateSampler({.AddressU = TEXTURE_ADDRESS_WRAP}, &wrapping);
  // The index is looked up in the binding of another pipeline and used on this one, which works
  // because both come from the same signature.
  const uint32_t index = Make(plain).binding->GetVariableByName(SHADER_TYPE_PIXEL, "filtering")->GetIndex();
  pass.binding->GetVariableByIndex(SHADER_TYPE_PIXEL, index)->Set(wrapping);

  const auto target = BindNewTarget(2);
  Use(pass);
  DrawPixel(0);
  // Changes the pipeline and keeps the committed binding. The plain shader reads the static tint
  // alone, so its pixel is 0x01, while the first adds up 0x01, 0x0200 and 0x030000. The Pass made
  // here is gone after the statement, so the context must hold the pipeline.
  context()->SetPipelineState(Make(plain).pipeline);
  DrawPixel(1);
  EXPECT_THAT(Pixels(target), ElementsAre(0x030201, 0x01));
}

TEST_F(Pipelines, ImmutableSamplersGoByNameAndUnsetVariablesReadZeros) {
  auto info = Describe(R"(
      layout(binding = 0) uniform sampler2D combined;
      layout(binding = 1) uniform texture2D separate;
      layout(binding = 2) uniform sampler separate_sampler;
      layout(binding = 3) uniform samplerCube cube;
      layout(binding = 4) uniform usampler3D volume;
      layout(binding = 5) uniform sampler2DMS samples;
      layout(binding = 6) uniform Constants { vec4 constant; };
      layout(binding = 7) readonly buffer Memory { vec4 stored[]; };
      layout(location = 0) out vec4 color;
      void main() {
        color = vec4(texture(combined, vec2(0.5)).r, texture(sampler2D(separate, separate_sampler), vec2(0.5)).r, 0, 0) +
                texture(cube, vec3(1)) + vec4(texelFetch(volume, ivec3(0), 0).r) + texelFetch(samples, ivec2(0), 0) +
                constant + stored[3];
      })");
  // Both entries name textures. The second has to reach the sampler called "separate_sampler",
  // which belongs to "separate" by its suffix.
  const ImmutableSamplerDesc samplers[] = {{SHADER_TYPE_PIXEL, "combined", kLinearClampSampler},
                                           {SHADER_TYPE_PIXEL, "separate", kLinearClampSampler}};
  info.PSODesc.ResourceLayout.ImmutableSamplers = samplers;
  info.PSODesc.ResourceLayout.NumImmutableSamplers = 2;
  const Pass pass = Make(info);
  // Sampled halfway between the texels, a linear filter gives (0x10 + 0x30) / 2 = 0x20, once in
  // red and once in green. A point filter would return one of the two values.
  const auto picture = Upload(2, 1, TEX_FORMAT_RGBA8_UNORM, std::vector{0x10u, 0x30u});
  pass.Set("combined", test::ShaderView(picture));
  pass.Set("separate", test::ShaderView(picture));
  pass.Set("cube", test::TargetView(picture));
  ExpectComplaint("'cube' cannot hold such an object");

  const auto target = BindNewTarget(1);
  Use(pass);
  DrawPixel(0);
  EXPECT_THAT(Pixels(target), ElementsAre(0x2020));
}

TEST_F(Pipelines, RefusesCodesAndCountsOutOfRange) {
  const std::function<void(GraphicsPipelineDesc&)> damages[] = {
      [](auto& desc) { desc.NumRenderTargets = 200; },
      [](auto& desc) { desc.RTVFormats[0] = TEXTURE_FORMAT{999}; },
      [](auto& desc) { desc.RTVFormats[0] = TEX_FORMAT_D32_FLOAT; },
      [](auto& desc) { desc.DSVFormat = TEX_FORMAT_RGBA8_UNORM; },
      [](auto& desc) { desc.SmplDesc.Count = 0; },
      [](auto& desc) { desc.SmplDesc.Count = 128; },
      [](auto& desc) { desc.PrimitiveTopology = PRIMITIVE_TOPOLOGY{0}; },
      [](auto& desc) { desc.PrimitiveTopology = PRIMITIVE_TOPOLOGY{6}; },
      [](auto& desc) { desc.RasterizerDesc.CullMode = CULL_MODE{4}; },
      [](auto& desc) { desc.RasterizerDesc.SlopeScaledDepthBias = NAN; },
      [](auto& desc) { desc.DepthStencilDesc = {.DepthFunc = COMPARISON_FUNCTION{9}}; },
      [](auto& desc) { desc.DepthStencilDesc = {.StencilEnable = true, .BackFace = {STENCIL_OP{9}}}; },
      [](auto& desc) {
        desc.BlendDesc.RenderTargets[0] = {true, BLEND_FACTOR{14}};
      },
      [](auto& desc) { desc.BlendDesc.RenderTargets[0] = {.BlendEnable = true, .BlendOpAlpha = BLEND_OPERATION{0}}; },
      [](auto& desc) { desc.BlendDesc.RenderTargets[0].RenderTargetWriteMask = COLOR_MASK{16}; },
  };
  const auto sound = Describe(kTintPs);
  for (const auto& damage : damages) {
    // A fresh copy for each damage, so that one wrong field at a time is the reason for the
    // refusal.
    auto info = sound;
    damage(info.GraphicsPipeline);
    EXPECT_FALSE(Make(info).pipeline) << &damage - damages;
    // Exactly one complaint is allowed, so a bad value that got as far as the validation layer and
    // raised another would fail here. The number printed is the index into damages.
    EXPECT_THAT(validation.TakeComplaints(), ElementsAre(testing::HasSubstr("is refused"))) << &damage - damages;
  }

  const uint32_t noModule[] = {0x07230203, 0x10300, 0, 1, 0, 0xFFFF0001};
  // MakeShader takes ready words as well as GLSL text, and the complaint must carry the name
  // passed here.
  EXPECT_FALSE(lumabridge::MakeShader(renderDevice(), lumabridge::GlslStage::kVertex, noModule, "cut short"));
  ExpectComplaint("shader 'cut short' is refused");
}

TEST_F(Pipelines, CompileBehindTheCallerThroughACacheThatCanBeSaved) {
  const auto cache = OpenCache({});
  auto info = Describe(kTintPs);
  info.Flags = PSO_CREATE_FLAG_ASYNCHRONOUS;
  info.pPSOCache = cache;
  std::vector<Pass> passes;
  for (int i = 0; i < 20; ++i) passes.push_back(Make(info));
  // Passing true waits for this pipeline. The others may still be queued, hence the wait for the
  // whole pool before their status is read.
  EXPECT_EQ(passes.back().pipeline->GetStatus(true), PIPELINE_STATE_STATUS_READY);
  renderDevice()->GetShaderCompilationThreadPool()->WaitForAllTasks();
  for (const Pass& pass : passes) EXPECT_EQ(pass.pipeline->GetStatus(), PIPELINE_STATE_STATUS_READY);

  RefCntAutoPtr<IDataBlob> blob;
  cache->GetData(&blob);
  const auto* start = static_cast<const std::byte*>(blob->GetConstDataPtr());
  std::vector<std::byte> saved(start, start + blob->GetSize());
  EXPECT_TRUE(OpenCache(saved));
  EXPECT_EQ(log.Count("starting an empty one"), 0);
  // Runs while saved is still intact, so the missing last byte is the one fault. The flipped bit
  // below is the second, which brings the log count to 2.
  EXPECT_TRUE(OpenCache(std::span(saved).first(saved.size() - 1)));
  saved[saved.size() / 2] ^= std::byte{1};
  EXPECT_TRUE(OpenCache(saved));
  EXPECT_EQ(log.Count("starting an empty one"), 2);

  // The device may go while pipelines wait their turn, and before its objects.
  for (int i = 0; i < 20; ++i) passes.push_back(Make(info));
  // The vector still holds all forty pipelines, so they are destroyed after the device they came
  // from has been replaced.
  Reopen();
}

using Corruption = Pipelines;

// The driver's pipeline cache as it was saved. Each damaged copy is sealed again with its checksum, so that the
// damage reaches the test of its header and the driver, as a file written by another build or driver would.
TEST_F(Corruption, DriverPipelineCache) {
  const auto cache = OpenCache({});
  auto info = Describe(kTintPs);
  info.pPSOCache = cache;
  // Made for what it leaves in the cache, so that there is pipeline data to damage.
  const Pass pass = Make(info);
  RefCntAutoPtr<IDataBlob> blob;
  cache->GetData(&blob);
  const base::ByteSpan saved(static_cast<const uint8_t*>(blob->GetConstDataPtr()), blob->GetSize());
  test::CutAndCorrupt(saved, [&](base::ByteSpan bytes) {
    std::vector<std::byte> sealed(reinterpret_cast<const std::byte*>(bytes.data()),
                                  reinterpret_cast<const std::byte*>(bytes.data() + bytes.size()));
    // A copy cut to fewer than 8 bytes has no room for a checksum and goes in as it is.
    if (sealed.size() >= sizeof(XXH64_hash_t)) {
      // The checksum sits in the first 8 bytes and covers what follows: for a copy of 100 bytes,
      // bytes 8 to 99.
      const XXH64_hash_t checksum = XXH3_64bits(sealed.data() + sizeof(checksum), sealed.size() - sizeof(checksum));
      std::memcpy(sealed.data(), &checksum, sizeof(checksum));
    }
    return OpenCache(sealed) != nullptr;
  });
}

TEST_F(Pipelines, LinkFromSharedPartsAndAreThenReplaced) {
  const test::ScopedFlag libraries("lumabridge_pipeline_library", "on");
  // The flag takes effect when the device is opened. Nothing may be created before this, as it
  // would belong to the old device.
  Reopen();
  if (!device().pipelineLibraries) GTEST_SKIP() << log.Text();
  const auto signature = MakeSignature();
  signature->GetStaticVariableByName(SHADER_TYPE_PIXEL, "Tint")->Set(MakeTint(0xFFFFFFFF));
  IPipelineResourceSignature* signatures[] = {signature};
  auto info = Describe(kTintPs);
  info.Flags = PSO_CREATE_FLAG_ASYNCHRONOUS | PSO_CREATE_FLAG_LINK_FROM_PARTS;
  info.ppResourceSignatures = signatures;
  info.ResourceSignaturesCount = 1;

  const auto target = BindNewTarget(4);
  const Pass white = Make(info);
  Use(white);
  DrawPixel(0);
  // The write mask is all that differs from the first pipeline, so the shader parts can be shared.
  // White drawn through it leaves 0xFF00, with alpha still at its cleared zero.
  info.GraphicsPipeline.BlendDesc.RenderTargets[0].RenderTargetWriteMask = COLOR_MASK_GREEN;
  const Pass green = Make(info);
  // Ready without any wait, because it was linked from parts while the full compilation runs in
  // the pool.
  EXPECT_EQ(green.pipeline->GetStatus(), PIPELINE_STATE_STATUS_READY);
  Use(green);
  DrawPixel(1);
  renderDevice()->GetShaderCompilationThreadPool()->WaitForAllTasks();
  // Drawn without another Use. By now the compiled pipeline may have taken the place of the linked
  // one, and the pixel must not change.
  DrawPixel(2);
  Use(white);
  DrawPixel(3);
  EXPECT_THAT(Pixels(target), ElementsAre(0xFFFFFFFF, 0xFF00, 0xFF00, 0xFFFFFFFF));

  // With no signatures the layout comes from the shaders themselves, and linking from parts must
  // work for that too.
  info.ResourceSignaturesCount = 0;
  EXPECT_TRUE(Make(info).pipeline);
  EXPECT_THAT(device().PipelineLibraryStatistics(), testing::FieldsAre(5, 3, 2, 2, 1));
}

}  // namespace
}  // namespace Diligent
