/*
 * Assembles small guest shaders, takes them through the real shader and pipeline caches and draws
 * them into a 4 by 4 target that the test reads back. Analyze stores the shaders and works out
 * their keys, Describe waits for the translations and builds the description, ReadyPipeline waits
 * for the pipeline, and Draw uploads the guest state and renders. The registers, system constants
 * and guest memory are shared by all these steps. Registers that affect keys or the description
 * must therefore be set before Analyze and Describe, while constants and vertices may change until
 * Draw.
 */
#include "tests/lumabridge/draw/pipelines/shader_rig.h"

#include <Diligent/map_helper.h>
#include <rex/graphics/shader_assembler.h>

#include "base/bytes.h"
#include "lumabridge/src/draw/pipelines/guest_state.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;

// Room for 1024 words. SetVertices only ever appends, and Draw uploads everything, so the vertices
// of one test must fit in this together.
constexpr uint32_t kMemoryBytes = 4096;
constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;

// A constant takes four registers, and the pixel stage's constants start at number 256. Pixel
// constant 2 is thus 8 registers after SHADER_CONSTANT_256_X.
uint32_t FirstWordOf(ShaderType stage, uint32_t constant) {
  return (stage == ShaderType::Vertex ? reg::SHADER_CONSTANT_000_X : reg::SHADER_CONSTANT_256_X) + 4 * constant;
}

}  // namespace

void ShaderRig::SetUp() {
  GpuTest::SetUp();
  renderDevice()->CreateBuffer(
      {.Name = "memory", .Size = kMemoryBytes, .BindFlags = BIND_SHADER_RESOURCE, .Mode = BUFFER_MODE_RAW}, nullptr,
      &memoryBuffer);
  systemBuffer = MakeConstantBuffer(renderDevice(), "system", sizeof system);
  boolLoopBuffer = MakeConstantBuffer(renderDevice(), "bool and loop", reg::kBoolLoopConstantWords * 4);
  fetchBuffer = MakeConstantBuffer(renderDevice(), "fetch", reg::kFetchConstantWords * 4);
  motionBuffer = MakeConstantBuffer(renderDevice(), "motion", sizeof(Float4));
  renderDevice()->CreateSampler(
      {.MinFilter = FILTER_TYPE_POINT, .MagFilter = FILTER_TYPE_POINT, .MipFilter = FILTER_TYPE_POINT}, &sampler);
  target = MakeTarget(kSide, kSide, TEX_FORMAT_RGBA32_FLOAT);

  system.flags.wNotReciprocal = 1;
  system.largestIndex = xenos::kVertexIndexMask;
  // Scales of one, so that positions and colours reach the target as the shader wrote them.
  system.ndcScale = {1, 1, 1};
  system.colorScales = {1, 1, 1, 1};
  system.inverseDrawScale = system.inverseTargetScale = {1, 1};
  for (uint32_t slot = 0; slot < xenos::kTextureFetchCount; ++slot)
    system.SetTextureSwizzle(slot, xenos::kSwizzleIdentity);
  // Source factor one makes the draw overwrite the target, with blending off in the description.
  registers.Set<reg::RB_BLENDCONTROL0>(
      reg::BlendControl{.colorSource = xenos::BlendFactor::One, .alphaSource = xenos::BlendFactor::One});
  // The edge from (3, -1) to (-1, 3) passes through the corner (1, 1), so this one triangle covers
  // the whole target.
  SetVertices(0, {-1.f, -1.f, 3.f, -1.f, -1.f, 3.f});
  // Comes after the buffers, because the pipeline cache is handed them here.
  Restart();
}

// Emplacing destroys the old caches, so every Shader pointer and Entry reference obtained before
// is dangling afterwards, and programs have to be analyzed again.
void ShaderRig::Restart() {
  pipelines.emplace().Initialize(renderDevice(),
                                 {memoryBuffer->GetDefaultView(BUFFER_VIEW_SHADER_RESOURCE), systemBuffer,
                                  boolLoopBuffer, fetchBuffer, motionBuffer},
                                 false);
  // A failure leaves only this method. The caller goes on, with the test marked as failed.
  ASSERT_TRUE(shaders.emplace().Initialize(renderDevice(), {2, 0.5f}, REX_FLAG(lumabridge_scale_in_constants), 0));
}

// An empty pixel source gives a null pixel shader, for a draw that writes only depth. The keys
// follow from the registers and hostType as they are now; a later change of either needs a new
// call.
ShaderRig::Programs ShaderRig::Analyze(const std::string& vertex, const std::string& pixel) {
  Programs programs{
      shaders->AddStored(ShaderType::Vertex, Assemble(ShaderType::Vertex, vertex)),
      pixel.empty() ? nullptr : shaders->AddStored(ShaderType::Pixel, Assemble(ShaderType::Pixel, pixel))};
  programs.keys = ShaderKeysFor(shaders->Translator(), registers, *programs.vertex, programs.pixel, hostType);
  return programs;
}

IShader* ShaderRig::Await(const std::function<IShader*(bool& pending)>& request) {
  IShader* shader = nullptr;
  EXPECT_TRUE(test::WaitUntil([&] {
    // Reset for every attempt, so that a request only has to set it while it is still waiting.
    // After a timeout the test is marked as failed and the last result, possibly null, is
    // returned.
    bool pending = false;
    shader = request(pending);
    return !pending;
  }));
  return shader;
}

// Cull mode, blending and the like come from the registers. The formats come from the rig's own
// textures, so depthTarget has to be made before this call if depth is to be used.
PipelineDescription ShaderRig::Describe(const Programs& programs) {
  const auto translate = [&](ShaderCache::Shader* shader, uint64_t key) {
    return shader ? Await([&](bool& pending) { return shaders->GetTranslation(*shader, key, pending); }) : nullptr;
  };
  const DrawState draw{.vertexShader = translate(programs.vertex, programs.keys.vertex),
                       .pixelShader = translate(programs.pixel, programs.keys.pixel),
                       .colorFormats = {target->GetDesc().Format},
                       .depthFormat = depthTarget ? depthTarget->GetDesc().Format : TEX_FORMAT_UNKNOWN,
                       .topology = PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP,
                       .colorMask = programs.pixel ? COLOR_MASK_ALL : COLOR_MASK_NONE,
                       .depthControl = registers.Get<reg::RB_DEPTHCONTROL>()};
  return DescribePipeline(registers, draw, renderDevice()->GetDeviceInfo().Features);
}

// Throws instead of using an assertion, because it must return a reference and has none to give on
// failure. The captured log goes into the message to show why.
PipelineCache::Entry& ShaderRig::ReadyPipeline(const PipelineDescription& description, const Programs& programs,
                                               PipelineCache::Kind kind) {
  PipelineCache::Entry* entry = pipelines->Get(description, *programs.vertex, programs.pixel, nullptr, kind);
  // A failed entry ends the wait at once rather than running into the timeout.
  if (!entry || !test::WaitUntil([&] { return pipelines->Ready(*entry) || entry->failed; }) || entry->failed) {
    throw std::runtime_error("no pipeline:\n" + log.Text(rex::LogLevel::Warning));
  }
  return *entry;
}

test::Image<Float4> ShaderRig::Draw(const std::string& vertex, const std::string& pixel) {
  const Programs programs = Analyze(vertex, pixel);
  PipelineCache::Entry& entry = ReadyPipeline(Describe(programs), programs);
  return Draw(entry, entry.pipeline);
}

// The pipeline is passed separately from the entry, so that a caller can draw with another
// pipeline and the entry's resources.
test::Image<Float4> ShaderRig::Draw(PipelineCache::Entry& entry, IPipelineState* pipeline) {
  IDeviceContext* gpu = context();
  // All guest state is uploaded again for each draw, so changes to registers, system or memory
  // since the last one take effect.
  gpu->UpdateBuffer(memoryBuffer, 0, memory.size() * sizeof(uint32_t), memory.data(), kTransition);
  WriteDynamicBuffer(gpu, systemBuffer, system);
  WriteDynamicBuffer(gpu, boolLoopBuffer, &registers[reg::SHADER_CONSTANT_BOOL_000_031],
                     boolLoopBuffer->GetDesc().Size);
  WriteDynamicBuffer(gpu, fetchBuffer, &registers[reg::SHADER_CONSTANT_FETCH_00_0], fetchBuffer->GetDesc().Size);
  for (const PipelineCache::Stage& stage : entry.stages) {
    // A draw without a pixel shader has a stage with no shader, and so no constants to write.
    if (stage.shader) WriteFloatConstants(*stage.shader, stage.floatConstants);
  }

  ITextureView* color = test::TargetView(target);
  const Viewport viewport{.Width = kSide, .Height = kSide};
  const Rect scissor{.right = kSide, .bottom = kSide};
  // Only colour is cleared below. A depth target keeps what earlier draws left, which later passes
  // can test against.
  gpu->SetRenderTargets(1, &color, depthTarget ? test::TargetView(depthTarget) : nullptr, kTransition);
  gpu->ClearRenderTarget(color, Float4{}.data(), kTransition);
  gpu->SetPipelineState(pipeline);
  gpu->CommitShaderResources(Bind(entry), kTransition);
  // The zeros stand for the size of the bound targets, so the targets have to be set first.
  gpu->SetViewports(1, &viewport, 0, 0);
  gpu->SetScissorRects(1, &scissor, 0, 0);
  gpu->Draw({.NumVertices = vertexCount});
  return Read<Float4>(target);
}

// Supplies textures and samplers in one of two ways: a pipeline with binding sets gets a set
// looked up by the resource list, and others have their variables set directly on the entry's one
// binding.
IShaderResourceBinding* ShaderRig::Bind(PipelineCache::Entry& entry) {
  std::vector<IDeviceObject*> resources;
  const auto bind = [&](const auto& slot, IDeviceObject* object) {
    // Added even when the slot has no variable, so that the list keeps one place per slot: for
    // each stage its textures, then its samplers.
    resources.push_back(object);
    if (slot.variable && !entry.usesBindingSets) slot.variable->Set(object);
  };
  for (const PipelineCache::Stage& stage : entry.stages) {
    for (size_t i = 0; i < stage.textures.size(); ++i) {
      const TextureBinding& binding = stage.shader->Analysis().textureBindings[i];
      const auto& views = textures[binding.fetchConstant];
      // A signed binding takes the signed view if the test supplied one, and otherwise shares the
      // unsigned view.
      bind(stage.textures[i], binding.isSigned && views[1] ? views[1] : views[0]);
    }
    for (const auto& slot : stage.samplers) bind(slot, sampler);
  }
  // Records that the entry's own binding now refers to the views that were set on it.
  entry.holdsTextures = !entry.usesBindingSets;
  return entry.usesBindingSets ? pipelines->BindingSetFor(entry, resources, 0)->binding : entry.binding;
}

void ShaderRig::SetVertices(uint32_t fetchConstant, const std::vector<uint32_t>& words) {
  // The address is the size before the words are appended, which is where they will start. After
  // the six words from SetUp, the next call gets address 6.
  const xenos::VertexFetch fetch{.type = xenos::FetchType::Vertex,
                                 .addressWords = static_cast<uint32_t>(memory.size()),
                                 .endian = xenos::Endian::Swap8In32,
                                 .sizeWords = static_cast<uint32_t>(words.size())};
  // A vertex fetch constant takes two registers, so number 3 starts 6 registers in.
  std::ranges::copy(fetch.Words(), &registers[reg::SHADER_CONSTANT_FETCH_00_0 + 2 * fetchConstant]);
  // Swapped here because the fetch constant asks for a byte swap, which restores the words when
  // the shader reads them.
  std::ranges::transform(words, std::back_inserter(memory), base::ByteSwap<uint32_t>);
}

void ShaderRig::SetVertices(uint32_t fetchConstant, std::initializer_list<float> values) {
  std::vector<uint32_t> words;
  for (const float value : values) words.push_back(std::bit_cast<uint32_t>(value));
  SetVertices(fetchConstant, words);
}

void ShaderRig::SetConstant(ShaderType stage, uint32_t number, Float4 value) {
  std::memcpy(&registers[FirstWordOf(stage, number)], &value, sizeof value);
}

// Packs only the constants that the shader uses, in rising order, to match the layout its
// translation reads. For a shader that uses c0 and c5, c5 lands at byte 16.
void ShaderRig::WriteFloatConstants(const ShaderCache::Shader& shader, IBuffer* buffer) {
  std::vector<uint32_t> packed;
  for (uint32_t number = 0; number < xenos::kFloatConstantsPerStage; ++number) {
    const uint32_t* words = &registers[FirstWordOf(shader.Type(), number)];
    if (shader.Analysis().UsesFloatConstant(number)) packed.insert(packed.end(), words, words + 4);
  }
  // A shader without float constants leaves nothing to copy, and the buffer is not touched.
  if (!packed.empty()) WriteDynamicBuffer(context(), buffer, packed.data(), packed.size() * sizeof(uint32_t));
}

}  // namespace lumabridge
