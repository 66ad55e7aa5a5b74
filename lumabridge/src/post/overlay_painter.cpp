/*
 * Draws one recorded frame of dialogs over a render target through a single alpha-blending
 * pipeline. Initialize has to succeed before DrawFrame is called, since the drawing code takes the
 * pipeline and the constant buffer as present. DrawFrame uploads the frame's vertices and indices
 * whole, then walks the recorded draws in order, clipping each and making its texture when a
 * visible draw first needs it. The two geometry buffers outlive a frame and only grow. Texture
 * entries are shared with whoever recorded them, so an upload done for one frame serves later
 * frames that hold the same entry.
 */
#include "lumabridge/src/post/overlay_painter.h"

#include <Diligent/device_context.h>
#include <Diligent/map_helper.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "lumabridge/shaders.h"
#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {
namespace {

using namespace Diligent;

// The engine moves each resource into the state a command needs, so the callers need not leave the
// target or the buffers in a particular one.
constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
constexpr const char* kTextureVariable = "overlay_texture";
constexpr uint64_t kSmallestBuffer = 64 * 1024;
constexpr size_t kBytesPerPixel = 4;

using ScaleOffset = std::array<float, 4>;

// Rounded outwards, so that a fractional clip rectangle loses no pixel.
Rect ScissorRect(const OverlayFrame::Draw& draw, const OverlayFrame& frame, float width, float height) {
  // The pipeline has its scissor test on, so a draw without a clip rectangle still needs one: the
  // whole target.
  if (!draw.scissor) return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  const auto within = [](float value, float size) {
    // Converting NaN or infinity to an integer is undefined, so these become 0 before the cast.
    // The clamp keeps the rest inside the target.
    return std::isfinite(value) ? static_cast<int32_t>(std::clamp(value, 0.0f, size)) : 0;
  };
  // From the frame's space to target pixels. A frame 1280 wide on a target of 1920 has a scale of
  // 1.5: a left edge of 10.5 becomes 15.75 and then 15, a right edge of 20.5 becomes 30.75 and
  // then 31.
  const float scaleX = width / frame.width;
  const float scaleY = height / frame.height;
  return {within(std::floor(draw.left * scaleX), width), within(std::floor(draw.top * scaleY), height),
          within(std::ceil(draw.right * scaleX), width), within(std::ceil(draw.bottom * scaleY), height)};
}

}  // namespace

// The order matters: the constant buffer is bound to the pipeline, so the pipeline comes first.
// Ready tests only the constants, which is enough because they are not made without a pipeline.
bool OverlayPainter::Initialize(IRenderDevice* device, TEXTURE_FORMAT targetFormat) {
  device_ = device;
  CreatePipeline(targetFormat);
  if (!pipeline_) return false;
  constants_ = MakeConstantBuffer(device, "Lumabridge overlay constants", sizeof(ScaleOffset));
  // A static variable is set once on the pipeline and copied into each resource binding as that is
  // created, so this must come before the first EnsureTexture.
  pipeline_->GetStaticVariableByName(SHADER_TYPE_VERTEX, "OverlayConstants")->Set(constants_);
  return Ready();
}

// Reports failure by leaving pipeline_ null, which Initialize tests.
void OverlayPainter::CreatePipeline(TEXTURE_FORMAT targetFormat) {
  const auto vertexShader = MakeShader(device_, GlslStage::kVertex, shaders::kOverlayVert, "Lumabridge overlay VS");
  const auto pixelShader = MakeShader(device_, GlslStage::kFragment, shaders::kOverlayFrag, "Lumabridge overlay PS");
  if (!vertexShader || !pixelShader) return;

  // Has to match the bytes of ImmediateVertex, which DrawFrame uploads as they are: two floats,
  // two floats, then four bytes that reach the shader scaled from 0-255 to 0-1. Offsets and stride
  // follow from this list.
  static constexpr LayoutElement kVertexLayout[] = {
      {.InputIndex = 0, .NumComponents = 2},
      {.InputIndex = 1, .NumComponents = 2},
      {.InputIndex = 2, .NumComponents = 4, .ValueType = VT_UINT8, .IsNormalized = true}};
  // Mutable means set once for each binding, so each texture entry carries a binding of its own
  // and switching textures is just a commit.
  static constexpr ShaderResourceVariableDesc kTexture{SHADER_TYPE_PIXEL, kTextureVariable,
                                                       SHADER_RESOURCE_VARIABLE_TYPE_MUTABLE};
  static constexpr ImmutableSamplerDesc kSampler{SHADER_TYPE_PIXEL, kTextureVariable, kLinearClampSampler};

  GraphicsPipelineStateCreateInfo info;
  info.PSODesc = {
      .Name = "Lumabridge overlay",
      .ResourceLayout = {
          .Variables = &kTexture, .NumVariables = 1, .ImmutableSamplers = &kSampler, .NumImmutableSamplers = 1}};
  info.pVS = vertexShader;
  info.pPS = pixelShader;
  GraphicsPipelineDesc& graphics = info.GraphicsPipeline;
  graphics.InputLayout = {kVertexLayout, std::size(kVertexLayout)};
  graphics.RasterizerDesc = {.CullMode = CULL_MODE_NONE, .ScissorEnable = true};
  graphics.DepthStencilDesc = {.DepthEnable = false, .DepthWriteEnable = false};
  // Alpha has its own source factor so that an opaque target stays opaque: a source alpha of 0.5
  // over 1 gives 0.5 + 0.5 = 1, where the colour's factor would give 0.25 + 0.5 = 0.75.
  graphics.BlendDesc.RenderTargets[0] = {.BlendEnable = true,
                                         .SrcBlend = BLEND_FACTOR_SRC_ALPHA,
                                         .DestBlend = BLEND_FACTOR_INV_SRC_ALPHA,
                                         .SrcBlendAlpha = BLEND_FACTOR_ONE,
                                         .DestBlendAlpha = BLEND_FACTOR_INV_SRC_ALPHA};
  graphics.NumRenderTargets = 1;
  graphics.RTVFormats[0] = targetFormat;
  device_->CreateGraphicsPipelineState(info, &pipeline_);
}

void OverlayPainter::DrawFrame(IDeviceContext* context, ITextureView* target, uint32_t width, uint32_t height,
                               const OverlayFrame& frame) {
  // Written as a negation so that a NaN size is refused too. Both sizes are divisors, here and in
  // ScissorRect.
  if (!(frame.width > 0 && frame.height > 0) || frame.vertices.empty() || frame.indices.empty()) return;
  if (!Upload(context, vertices_, std::as_bytes(std::span(frame.vertices))) ||
      !Upload(context, indices_, std::as_bytes(std::span(frame.indices)))) {
    return;
  }
  // Scale and offset from the frame's space, where y points down, to clip space. In a frame of
  // 1280 by 720, x = 640 gives 640 * 2 / 1280 - 1 = 0, and y = 720 gives -2 + 1 = -1, the bottom.
  WriteDynamicBuffer(context, constants_, ScaleOffset{2 / frame.width, -2 / frame.height, -1, 1});

  const Viewport viewport{.Width = static_cast<float>(width), .Height = static_cast<float>(height)};
  // Read only after the uploads, which may have replaced the buffer with a larger one.
  IBuffer* vertexBuffer = vertices_.buffer;
  context->SetRenderTargets(1, &target, nullptr, kTransition);
  context->SetPipelineState(pipeline_);
  context->SetViewports(1, &viewport, 0, 0);
  context->SetVertexBuffers(0, 1, &vertexBuffer, nullptr, kTransition);
  context->SetIndexBuffer(indices_.buffer, 0, kTransition);

  const OverlayFrame::TextureEntry* committed = nullptr;
  for (const OverlayFrame::Draw& draw : frame.draws) {
    // Plain colour samples a single white texel, so it needs no second pipeline. The entry is a
    // member and is uploaded once.
    OverlayFrame::TextureEntry& texture = draw.texture ? *draw.texture : white_;
    const Rect scissor = ScissorRect(draw, frame, viewport.Width, viewport.Height);
    // The rectangle is tested first, so a texture whose draws are all clipped away is not uploaded
    // yet.
    if (scissor.left >= scissor.right || scissor.top >= scissor.bottom || !EnsureTexture(texture)) continue;

    context->SetScissorRects(1, &scissor, 0, 0);
    // Entries are compared by address, and a run of draws with one texture commits it once: A, A,
    // B makes two commits. A skipped draw never gets here, so it cannot upset the record.
    if (std::exchange(committed, &texture) != &texture) context->CommitShaderResources(texture.binding, kTransition);
    // The base vertex is added to each 16-bit index, so a frame may hold more than 65,536 vertices
    // although one index cannot reach past 65,535.
    context->DrawIndexed({.NumIndices = draw.indexCount,
                          .IndexType = VT_UINT16,
                          .FirstIndexLocation = draw.firstIndex,
                          .BaseVertex = draw.baseVertex});
  }
}

// Grows by doubling at least, so that slowly growing frames do not make a new buffer each time.
// From 65,536 bytes, a need of 70,000 makes 131,072, and a need of 200,000 makes just that.
bool OverlayPainter::Upload(IDeviceContext* context, GrowingBuffer& to, std::span<const std::byte> bytes) {
  const uint64_t capacity = to.buffer ? to.buffer->GetDesc().Size : 0;
  if (capacity < bytes.size()) {
    device_->CreateBuffer({.Name = to.name,
                           .Size = std::max<uint64_t>({bytes.size(), 2 * capacity, kSmallestBuffer}),
                           .BindFlags = to.bindFlags,
                           .Usage = USAGE_DYNAMIC,
                           .CPUAccessFlags = CPU_ACCESS_WRITE},
                          nullptr, &to.buffer);
    if (!to.buffer) return false;
  }
  WriteDynamicBuffer(context, to.buffer, bytes.data(), bytes.size());
  return true;
}

// The binding is the last object made, so having one means that the entry is complete.
bool OverlayPainter::EnsureTexture(OverlayFrame::TextureEntry& entry) {
  if (entry.binding) return true;
  const size_t stride = entry.width * kBytesPerPixel;
  // The texture is created straight from this memory, so fewer bytes than the size calls for would
  // be read past the end.
  if (entry.pixels.empty() || entry.pixels.size() < stride * entry.height) return false;

  const TextureSubResData level{.pData = entry.pixels.data(), .Stride = stride};
  const TextureData data{&level, 1};
  device_->CreateTexture({.Name = "Lumabridge overlay texture",
                          .Width = entry.width,
                          .Height = entry.height,
                          .Format = TEX_FORMAT_RGBA8_UNORM,
                          .BindFlags = BIND_SHADER_RESOURCE,
                          .Usage = USAGE_IMMUTABLE},
                         &data, &entry.texture);
  if (!entry.texture) return false;

  pipeline_->CreateShaderResourceBinding(&entry.binding, /*initStaticResources=*/true);
  if (!entry.binding) return false;
  entry.binding->GetVariableByName(SHADER_TYPE_PIXEL, kTextureVariable)
      ->Set(entry.texture->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE));
  // Dropped only now, so that a failed attempt can be repeated from the same pixels. Assigning a
  // new vector gives the memory back, where clear() would keep its capacity.
  entry.pixels = std::vector<uint8_t>();
  return true;
}

}  // namespace lumabridge
