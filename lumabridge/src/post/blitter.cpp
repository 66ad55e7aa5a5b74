/*
 * Copies a rectangle of a texture into a rectangle of a target, or fills one, with a pixel shader
 * chosen by kind. Initialize compiles the shaders and makes the constant buffer, and must succeed
 * before anything is drawn. Blit, FillColor and FillDepthStencil then look up a pipeline by kind,
 * target format and flags, which is built on first use, and hand it to Draw. The draws share one
 * constant buffer, rewritten before each of them, and leave their target, viewport and scissor set
 * on the context.
 */
#include "lumabridge/src/post/blitter.h"

#include <Diligent/map_helper.h>
#include <rex/logging.h>

#include <string>

#include "lumabridge/shaders.h"
#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;
using Kind = Blitter::Kind;

// BlitConstants of blit_common.glsl.
struct Blitter::Constants {
  BlitRect source;
  BlitRect target;
  int32_t swapRedBlue = 0;
  int32_t samples = 0;
  int32_t sample = 0;
  uint32_t swizzle = 0;
  float colorFactor = 0;
  float rangeMode = 0;
  float tileScale = 0;
  // The alignments put this at byte 64, float24Depth at 80 and fill at 96, where the shader's
  // block has them. The assertion in Initialize pins only the total size and the place of fill, so
  // a field moved in between can shift without tripping it.
  alignas(16) int32_t piecewiseLinearRamp = 0;
  int32_t halfPrecision = 0;
  alignas(16) int32_t float24Depth = 0;
  // The colour of kFillColor; a depth fill uses just the first element.
  alignas(16) std::array<float, 4> fill{};
};

namespace {

// Flags of a kFillDepthStencil pipeline.
constexpr uint8_t kWritesDepth = 1;
constexpr uint8_t kWritesStencil = 2;

struct PixelShader {
  Kind kind;
  const char* name;
  // A reference, so the table holds the address of the shader text and the text itself is read
  // when Initialize runs.
  const std::string_view& body;
};

// Initialize files the shaders by kind, so the order of rows is free. A missing row does not
// compile, because the reference in it would be unbound, but a kind listed twice would leave
// another without a shader.
constexpr PixelShader kPixelShaders[Blitter::kKindCount] = {
    {Kind::kColor, "Lumabridge blit color PS", shaders::kBlitColorFrag},
    {Kind::kColorMsaa, "Lumabridge blit color MSAA PS", shaders::kBlitColorMsaaFrag},
    {Kind::kDepth, "Lumabridge blit depth PS", shaders::kBlitDepthFrag},
    {Kind::kDepthMsaa, "Lumabridge blit depth MSAA PS", shaders::kBlitDepthMsaaFrag},
    {Kind::kScaled, "Lumabridge blit scaled PS", shaders::kBlitScaledFrag},
    {Kind::kBox, "Lumabridge blit box PS", shaders::kBlitBoxFrag},
    {Kind::kGamma, "Lumabridge blit gamma PS", shaders::kBlitGammaFrag},
    {Kind::kDepthScaled, "Lumabridge blit depth scaled PS", shaders::kBlitDepthScaledFrag},
    {Kind::kDepthToDepth, "Lumabridge blit depth to depth PS", shaders::kBlitDepthToDepthFrag},
    {Kind::kDepthStencilPacked, "Lumabridge blit depth stencil packed PS", shaders::kBlitDepthStencilPackedFrag},
    {Kind::kPackedToDepth, "Lumabridge blit packed to depth PS", shaders::kBlitPackedToDepthFrag},
    {Kind::kFillColor, "Lumabridge fill color PS", shaders::kFillColorFrag},
    {Kind::kFillDepthStencil, "Lumabridge fill depth stencil PS", shaders::kFillDepthStencilFrag},
};

// Decides both how the pipeline is described and how Draw binds the target; the two must agree.
bool HasDepthTarget(Kind kind) {
  return kind == Kind::kDepthToDepth || kind == Kind::kPackedToDepth || kind == Kind::kFillDepthStencil;
}

// The name of the texture that a kind reads besides its source; null for most.
const char* SecondInputName(Kind kind) {
  if (kind == Kind::kGamma) return "ramp";
  return kind == Kind::kDepthStencilPacked ? "stencil" : nullptr;
}

bool IsEmpty(const BlitRect& rect) { return rect.width == 0 || rect.height == 0; }

// Gives 0 for a source that is not 7e3, whatever alphaTwoBits says, then 1 with two-bit alpha and
// 2 without.
float RangeMode(const BlitOptions& options) {
  if (!options.float7e3Source) return 0;
  return options.alphaTwoBits ? 1 : 2;
}

// The flags count only for kFillDepthStencil. Blit passes 0, so its depth kinds write depth and
// leave stencil alone.
GraphicsPipelineDesc DescribeState(Kind kind, TEXTURE_FORMAT format, uint8_t flags) {
  GraphicsPipelineDesc desc{.RasterizerDesc = {.CullMode = CULL_MODE_NONE, .ScissorEnable = true}};
  if (!HasDepthTarget(kind)) {
    desc.DepthStencilDesc.DepthEnable = false;
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = format;
    return desc;
  }
  constexpr StencilOpDesc kReplace{STENCIL_OP_REPLACE, STENCIL_OP_REPLACE, STENCIL_OP_REPLACE, COMPARISON_FUNC_ALWAYS};
  desc.DSVFormat = format;
  // The depth test stays on and always passes, because depth is not written with the test off.
  // With flags of 2, a stencil-only fill, depth writes are off and the stencil reference replaces
  // the old value.
  desc.DepthStencilDesc = {.DepthWriteEnable = kind != Kind::kFillDepthStencil || (flags & kWritesDepth),
                           .DepthFunc = COMPARISON_FUNC_ALWAYS,
                           .StencilEnable = (flags & kWritesStencil) != 0,
                           .FrontFace = kReplace,
                           .BackFace = kReplace};
  return desc;
}

}  // namespace

// The viewport maps the full-screen triangle onto the rectangle, and the scissor cuts off what
// reaches past it. The scissor takes edges, not sizes: x 10 and width 100 give 10 to 110. The zero
// sizes make Diligent use those of the bound target, so the target must be bound first.
void ConfineDrawsTo(IDeviceContext* context, const BlitRect& rect) {
  const Viewport viewport{static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                          static_cast<float>(rect.height)};
  const Rect scissor{rect.x, rect.y, rect.x + static_cast<int32_t>(rect.width),
                     rect.y + static_cast<int32_t>(rect.height)};
  context->SetViewports(1, &viewport, 0, 0);
  context->SetScissorRects(1, &scissor, 0, 0);
}

bool Blitter::Initialize(IRenderDevice* device) {
  static_assert(sizeof(Constants) == 112 && offsetof(Constants, fill) == 96);
  device_ = device;
  vertexShader_ =
      MakeShader(device, GlslStage::kVertex, CompileGlsl(GlslStage::kVertex, shaders::kFullScreenVert, "blit vs"),
                 "Lumabridge blit VS");
  for (const auto& [kind, name, body] : kPixelShaders) {
    RefCntAutoPtr<IShader>& shader = pixelShaders_[static_cast<size_t>(kind)];
    // The common text goes in front, as it declares what the bodies share.
    shader = MakeShader(device, GlslStage::kFragment, std::string(shaders::kBlitCommonGlsl).append(body), name);
    if (!shader) return false;
  }
  constants_ = MakeConstantBuffer(device, "Lumabridge blit constants", sizeof(Constants));
  return vertexShader_ && constants_;
}

// A pipeline that failed stays in the cache as an empty entry, so it is tried and logged once per
// key, and callers get null from then on.
const Blitter::Entry* Blitter::GetPipeline(const Key& key) {
  const auto [place, isNew] = pipelines_.try_emplace(key);
  if (isNew) place->second = MakePipeline(key);
  return place->second.pipeline ? &place->second : nullptr;
}

Blitter::Entry Blitter::MakePipeline(const Key& key) {
  const char* secondInput = SecondInputName(key.kind);
  // Dynamic, because the one binding of a pipeline is reused with other views from draw to draw.
  const ShaderResourceVariableDesc variables[] = {
      {SHADER_TYPE_PIXEL, "source", SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC},
      {SHADER_TYPE_PIXEL, secondInput, SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC}};
  // The other kinds fetch texels, often of a depth format, which need not take a linear sampler at all.
  const bool filters = key.kind == Kind::kScaled || key.kind == Kind::kBox;
  const ImmutableSamplerDesc samplers[] = {
      {SHADER_TYPE_PIXEL, "source", filters ? kLinearClampSampler : kPointClampSampler},
      {SHADER_TYPE_PIXEL, secondInput, kPointClampSampler}};
  const bool fills = key.kind == Kind::kFillColor || key.kind == Kind::kFillDepthStencil;
  // How many rows of both arrays count: 0 for the fills, 2 for kGamma and kDepthStencilPacked, 1
  // for the rest. The second row has a null name in the other kinds and must stay outside the
  // count.
  const uint32_t inputs = (fills ? 0 : 1) + (secondInput ? 1 : 0);
  const auto kindNumber = static_cast<size_t>(key.kind);
  const auto formatNumber = static_cast<uint32_t>(key.format);
  const std::string name = fmt::format("Lumabridge blit {}/{}/{}", kindNumber, formatNumber, key.flags);

  GraphicsPipelineStateCreateInfo info;
  info.PSODesc = {name.c_str(), {SHADER_RESOURCE_VARIABLE_TYPE_STATIC, variables, inputs, samplers, inputs}};
  info.GraphicsPipeline = DescribeState(key.kind, key.format, key.flags);
  info.pVS = vertexShader_;
  info.pPS = pixelShaders_[kindNumber];
  Entry entry;
  device_->CreateGraphicsPipelineState(info, &entry.pipeline);
  if (!entry.pipeline) {
    rex::LogError("[lumabridge] blit: no pipeline for source {} and target format {}", kindNumber, formatNumber);
    return entry;
  }
  // Being static, the constants are set on the pipeline, and before the binding is created, since
  // that call copies the static resources into it.
  entry.pipeline->GetStaticVariableByName(SHADER_TYPE_PIXEL, "BlitConstants")->Set(constants_);
  entry.pipeline->CreateShaderResourceBinding(&entry.binding, true);
  if (!fills) entry.source = entry.binding->GetVariableByName(SHADER_TYPE_PIXEL, "source");
  if (secondInput) entry.secondInput = entry.binding->GetVariableByName(SHADER_TYPE_PIXEL, secondInput);
  return entry;
}

// Returns false when nothing was drawn: a missing view, an empty target rectangle, no ramp for
// kGamma, no stencil for kDepthStencilPacked, or no pipeline.
bool Blitter::Blit(IDeviceContext* context, ITextureView* source, Kind kind, const BlitRect& sourceRect,
                   ITextureView* target, const BlitRect& targetRect, const BlitOptions& options) {
  ITextureView* secondInput = kind == Kind::kGamma ? options.ramp : options.stencil;
  if (!source || !target || IsEmpty(targetRect) || (SecondInputName(kind) && !secondInput)) return false;
  // The format is that of the view, which can differ from the texture's own when that is typeless.
  const Entry* entry = GetPipeline({kind, target->GetDesc().Format, 0});
  if (!entry) return false;

  if (entry->source) entry->source->Set(source);
  if (entry->secondInput) entry->secondInput->Set(secondInput);
  Draw(context, *entry, target, HasDepthTarget(kind), targetRect,
       {.source = sourceRect,
        .target = targetRect,
        .swapRedBlue = options.swapRedBlue,
        .samples = options.samples,
        .sample = options.sample,
        .swizzle = options.swizzle,
        .colorFactor = options.colorFactor,
        .rangeMode = RangeMode(options),
        .tileScale = options.tileScale,
        .piecewiseLinearRamp = options.piecewiseLinearRamp,
        .halfPrecision = options.halfPrecision,
        .float24Depth = options.float24Depth});
  return true;
}

// Being a draw and not a clear, it changes only the rectangle.
void Blitter::FillColor(IDeviceContext* context, ITextureView* target, const BlitRect& rect,
                        const std::array<float, 4>& color) {
  if (!target || IsEmpty(rect)) return;
  if (const Entry* entry = GetPipeline({Kind::kFillColor, target->GetDesc().Format, 0})) {
    Draw(context, *entry, target, false, rect, {.fill = color});
  }
}

void Blitter::FillDepthStencil(IDeviceContext* context, ITextureView* target, const BlitRect& rect, bool writeDepth,
                               float depth, bool writeStencil, uint8_t stencil) {
  if (!target || IsEmpty(rect)) return;
  const TEXTURE_FORMAT format = target->GetDesc().Format;
  // A stencil write to a format without stencil is dropped. If depth was not asked for either, the
  // flags are 0 and nothing is drawn; with both on a depth-stencil format they are 3.
  writeStencil &= GetTextureFormatAttribs(format).ComponentType == COMPONENT_TYPE_DEPTH_STENCIL;
  const uint8_t flags = (writeDepth ? kWritesDepth : 0) | (writeStencil ? kWritesStencil : 0);
  const Entry* entry = flags != 0 ? GetPipeline({Kind::kFillDepthStencil, format, flags}) : nullptr;
  if (!entry) return;
  // The reference value is context state and not part of the pipeline, so one pipeline serves all
  // stencil values.
  if (writeStencil) context->SetStencilRef(stencil);
  Draw(context, *entry, target, true, rect, {.fill = {depth}});
}

void Blitter::Draw(IDeviceContext* context, const Entry& entry, ITextureView* target, bool depthTarget,
                   const BlitRect& rect, const Constants& constants) {
  constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
  WriteDynamicBuffer(context, constants_, constants);
  // A depth target goes in the third argument with a colour count of 0, which leaves the second
  // unused. This precedes ConfineDrawsTo, which relies on the bound target's size.
  context->SetRenderTargets(depthTarget ? 0 : 1, &target, depthTarget ? target : nullptr, kTransition);
  ConfineDrawsTo(context, rect);
  context->SetPipelineState(entry.pipeline);
  context->CommitShaderResources(entry.binding, kTransition);
  // One triangle covers the whole viewport, and no vertex buffer is bound for it.
  context->Draw({.NumVertices = 3});
}

}  // namespace lumabridge
