// A warm draw through the engine layer (three constant buffers mapped, then pipeline, binding, viewport, scissor and
// an indexed draw) allocates nothing, whether its textures come from kept bindings or from a variable set each time.
//
// For instruction counts, run it under callgrind with --collect-atstart=no.
#include <Diligent/map_helper.h>
#include <fmt/format.h>
#include <valgrind/callgrind.h>

#include <array>
#include <cstdlib>
#include <new>

#include "bench/report.h"
#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/draw/gpu_objects.h"

namespace {

using namespace Diligent;
using lumabridge::GlslStage;

// Each of the two binding modes gets a fresh scene on one shared device, with unmeasured warm
// frames first and then measured frames whose allocations are summed and held to a limit of 0. The
// count comes from the replaced global operator new, which raises a per-thread counter that a
// frame reads before and after its loop of draws. Successive draws alternate between two
// materials, so both modes have to change the texture from draw to draw.
constexpr uint32_t kDrawsPerFrame = 2000;
constexpr uint32_t kWarmFrames = 4;
constexpr uint32_t kMeasuredFrames = 2;
constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
// These must match the uniform blocks of the pixel shader, as the variables are looked up by name
// and used without a null check. The length of the array also sets how many constant buffers there
// are.
constexpr std::array kBlockNames = {"First", "Second", "Third"};

// Counts only the calling thread, so what other threads allocate meanwhile is not charged to the
// draws.
thread_local uint64_t allocations = 0;

class Scene {
 public:
  explicit Scene(lumabridge::Device& device) : device_(device) {
    IRenderDevice* gpu = device.renderDevice;
    const auto vertex = MakeShader(gpu, GlslStage::kVertex, "void main() { gl_Position = vec4(0, 0, 0, 1); }", "VS");
    const auto pixel = MakeShader(gpu, GlslStage::kFragment, R"(
        layout(binding = 0) uniform First { vec4 a; };
        layout(binding = 1) uniform Second { vec4 b; };
        layout(binding = 2) uniform Third { vec4 c; };
        layout(binding = 3) uniform sampler2D picture;
        layout(location = 0) out vec4 color;
        void main() { color = a + b + c + texture(picture, vec2(0)); })",
                                  "PS");
    GraphicsPipelineStateCreateInfo info;
    // Dynamic variables may be set again after a binding was committed, which the mode without
    // kept bindings does for the picture in each draw.
    info.PSODesc.ResourceLayout.DefaultVariableType = SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC;
    info.GraphicsPipeline = {
        .RasterizerDesc = {.ScissorEnable = true}, .NumRenderTargets = 1, .RTVFormats = {TEX_FORMAT_RGBA8_UNORM}};
    info.pVS = vertex;
    info.pPS = pixel;
    gpu->CreateGraphicsPipelineState(info, &pipeline_);

    const auto makeTexture = [&](BIND_FLAGS flags) {
      return lumabridge::MakeTexture(gpu, "texture", 16, 16, TEX_FORMAT_RGBA8_UNORM, flags);
    };
    target_ = makeTexture(BIND_RENDER_TARGET)->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET);
    for (auto& buffer : constants_) buffer = lumabridge::MakeConstantBuffer(gpu, "constants", sizeof(Constants));
    for (Material& material : materials_) {
      material.view = makeTexture(BIND_SHADER_RESOURCE)->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE);
      pipeline_->CreateShaderResourceBinding(&material.binding, true);
      for (size_t i = 0; i < constants_.size(); ++i) {
        material.binding->GetVariableByName(SHADER_TYPE_PIXEL, kBlockNames[i])->Set(constants_[i]);
      }
      material.picture = material.binding->GetVariableByName(SHADER_TYPE_PIXEL, "picture");
      material.picture->Set(material.view);
      // Brings each material's resources into their shader states now, since Draw commits without
      // transitions. This also covers the second texture when it is later bound through the first
      // material.
      device.context->CommitShaderResources(material.binding, kTransition);
    }
    const std::array<uint16_t, 4> indices{};
    const BufferData data{indices.data(), sizeof(indices)};
    gpu->CreateBuffer({.Size = sizeof(indices), .BindFlags = BIND_INDEX_BUFFER}, &data, &indices_);
  }

  // Gives the allocations of the draws after the first, which begins the frame's render pass.
  uint64_t DrawFrame(bool keptBindings, bool measured) {
    device_.context->SetRenderTargets(1, std::array{target_.RawPtr()}.data(), nullptr, kTransition);
    Draw(0, keptBindings);
    const uint64_t before = allocations;
    if (measured) CALLGRIND_TOGGLE_COLLECT;
    for (uint32_t number = 1; number <= kDrawsPerFrame; ++number) Draw(number, keptBindings);
    if (measured) CALLGRIND_TOGGLE_COLLECT;
    // Read before the frame ends, so that ending it and waiting for the GPU do not count.
    const uint64_t made = allocations - before;
    device_.EndFrameWithoutPresent();
    device_.context->WaitForIdle();
    return made;
  }

 private:
  using Constants = std::array<uint32_t, 64>;

  struct Material {
    RefCntAutoPtr<ITextureView> view;
    RefCntAutoPtr<IShaderResourceBinding> binding;
    // Owned by the binding, so it is valid only as long as that lives.
    IShaderResourceVariable* picture = nullptr;
  };

  void Draw(uint32_t number, bool keptBindings) {
    IDeviceContext* context = device_.context;
    const Material& wanted = materials_[number % materials_.size()];
    // Without kept bindings the first material's binding serves all draws: draw 3 wants material 1
    // (3 % 2), so that texture is set on binding 0.
    const Material& committed = keptBindings ? wanted : materials_[0];
    for (IBuffer* buffer : constants_) WriteDynamicBuffer(context, buffer, Constants{number});
    // Must come before the commit below, which is what makes the new texture take effect for the
    // draw.
    if (!keptBindings) committed.picture->Set(wanted.view);
    context->SetPipelineState(pipeline_);
    context->CommitShaderResources(committed.binding, RESOURCE_STATE_TRANSITION_MODE_NONE);
    const Viewport viewport{.Width = 16, .Height = 16};
    const Rect scissor{0, 0, 16, 16};
    context->SetViewports(1, &viewport, 0, 0);
    context->SetScissorRects(1, &scissor, 0, 0);
    context->SetIndexBuffer(indices_, 0, kTransition);
    context->DrawIndexed({.NumIndices = 3, .IndexType = VT_UINT16});
  }

  lumabridge::Device& device_;
  RefCntAutoPtr<IPipelineState> pipeline_;
  RefCntAutoPtr<ITextureView> target_;
  RefCntAutoPtr<IBuffer> indices_;
  std::array<RefCntAutoPtr<IBuffer>, kBlockNames.size()> constants_;
  std::array<Material, 2> materials_;
};

}  // namespace

// Replaces the operator for the whole program. The default array form calls it too, so it is
// counted; direct malloc calls and over-aligned news are not.
void* operator new(size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

int main() {
  lumabridge::Device device;
  if (!device.Create({}, false, 1)) return EXIT_FAILURE;
  bench::Report report;
  for (const bool keptBindings : {true, false}) {
    Scene scene(device);
    uint64_t made = 0;
    for (uint32_t frame = 0; frame < kWarmFrames; ++frame) scene.DrawFrame(keptBindings, false);
    // Sums 2 frames of 2000 counted draws, so a single allocation in 4000 draws breaks the limit.
    for (uint32_t frame = 0; frame < kMeasuredFrames; ++frame) made += scene.DrawFrame(keptBindings, true);
    report.AtMost(
        keptBindings ? "Engine draw with kept bindings, allocations" : "Engine draw that sets a variable, allocations",
        "none", made, 0);
  }
  return report.ExitCode();
}
