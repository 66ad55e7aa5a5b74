/*
 * Checks a graphics pipeline description and translates it into Vulkan's fixed-function
 * structures. FindGraphicsFault must pass a description before a GraphicsState is built from it,
 * because the conversions index their tables without checking. The constructor fills the members
 * in a fixed order, and CreateInfo then hands out pointers to them. Key turns the state that one
 * pipeline library depends on into bytes, so that pipelines with equal bytes can share the
 * library. State that is switched off is left zero, which keeps it from telling keys apart.
 */
#include "standin/engine/pipelines/graphics_state.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "standin/engine/core/formats.h"

namespace Diligent::vulkan {
namespace {

// Vulkan's values for an enumeration of ours that counts from 1.
template <class Ours, class Theirs, size_t kCount>
struct CodeTable {
  Theirs values[kCount];

  // Zero, the undefined value, and anything past the last entry are refused. The operator below
  // relies on this: code 1 reads values[0], while code 0 would read before the array.
  constexpr bool Has(Ours code) const { return code >= 1 && code <= kCount; }
  constexpr Theirs operator[](Ours code) const { return values[code - 1]; }
};

// The entries of each table follow the order of its enumeration, so a reordering here would
// silently change what a description means.
constexpr CodeTable<PRIMITIVE_TOPOLOGY, VkPrimitiveTopology, 5> kTopologies{
    {VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP, VK_PRIMITIVE_TOPOLOGY_POINT_LIST,
     VK_PRIMITIVE_TOPOLOGY_LINE_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP}};
constexpr CodeTable<FILL_MODE, VkPolygonMode, 2> kFillModes{{VK_POLYGON_MODE_LINE, VK_POLYGON_MODE_FILL}};
constexpr CodeTable<CULL_MODE, VkCullModeFlags, 3> kCullModes{
    {VK_CULL_MODE_NONE, VK_CULL_MODE_FRONT_BIT, VK_CULL_MODE_BACK_BIT}};
constexpr CodeTable<COMPARISON_FUNCTION, VkCompareOp, 8> kComparisons{
    {VK_COMPARE_OP_NEVER, VK_COMPARE_OP_LESS, VK_COMPARE_OP_EQUAL, VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_GREATER,
     VK_COMPARE_OP_NOT_EQUAL, VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_ALWAYS}};
constexpr CodeTable<STENCIL_OP, VkStencilOp, 8> kStencilOps{
    {VK_STENCIL_OP_KEEP, VK_STENCIL_OP_ZERO, VK_STENCIL_OP_REPLACE, VK_STENCIL_OP_INCREMENT_AND_CLAMP,
     VK_STENCIL_OP_DECREMENT_AND_CLAMP, VK_STENCIL_OP_INVERT, VK_STENCIL_OP_INCREMENT_AND_WRAP,
     VK_STENCIL_OP_DECREMENT_AND_WRAP}};
constexpr CodeTable<BLEND_FACTOR, VkBlendFactor, 13> kBlendFactors{
    {VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
     VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_DST_ALPHA,
     VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA, VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
     VK_BLEND_FACTOR_SRC_ALPHA_SATURATE, VK_BLEND_FACTOR_CONSTANT_COLOR, VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR}};
constexpr CodeTable<BLEND_OPERATION, VkBlendOp, 5> kBlendOps{
    {VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT, VK_BLEND_OP_MIN, VK_BLEND_OP_MAX}};

// These are set on the command buffer before drawing, so one pipeline serves targets of any size,
// and blend constants and stencil references need no pipeline of their own.
constexpr VkDynamicState kDynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                             VK_DYNAMIC_STATE_BLEND_CONSTANTS, VK_DYNAMIC_STATE_STENCIL_REFERENCE};
constexpr VkPipelineDynamicStateCreateInfo kDynamicState{.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
                                                         .dynamicStateCount = std::size(kDynamicStates),
                                                         .pDynamicStates = kDynamicStates};
// The viewport and scissor are dynamic, so only their counts are given and the pointers stay null.
constexpr VkPipelineViewportStateCreateInfo kViewportState{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO, .viewportCount = 1, .scissorCount = 1};

struct AttributeType {
  VALUE_TYPE type;
  bool normalized;
  // In bytes; SetVertexInput adds up offsets and strides from it.
  uint32_t componentSize;
  VkFormat formats[4];  // By the number of components.
};

constexpr AttributeType kAttributeTypes[] = {
    {VT_FLOAT32,
     false,
     4,
     {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT, VK_FORMAT_R32G32B32A32_SFLOAT}},
    {VT_UINT8, true, 1, {VK_FORMAT_R8_UNORM, VK_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8B8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}},
};

// Both the type and the normalization must match, so normalized floats or plain bytes give null
// and IsValid refuses them. The result points into a constant table and stays valid.
const AttributeType* TypeOf(const LayoutElement& element) {
  for (const AttributeType& each : kAttributeTypes) {
    if (each.type == element.ValueType && each.normalized == element.IsNormalized) return &each;
  }
  return nullptr;
}

// Without elements the span is empty, which passes the check and gives a pipeline that reads no
// vertex buffers.
std::span<const LayoutElement> ElementsOf(const GraphicsPipelineDesc& desc) {
  return {desc.InputLayout.LayoutElements, desc.InputLayout.NumElements};
}

// Without independent blending each target takes the description of slot 0. The check and the
// conversion both choose through here, so what is checked is what is used.
const RenderTargetBlendDesc& BlendOf(const BlendStateDesc& desc, uint32_t slot) {
  return desc.RenderTargets[desc.IndependentBlendEnable ? slot : 0];
}

bool IsValid(const LayoutElement& element) {
  // One to four components keep NumComponents - 1 inside the formats array.
  return TypeOf(element) && element.NumComponents >= 1 && element.NumComponents <= 4 &&
         element.BufferSlot < kMaxVertexBuffers;
}

bool IsValid(const StencilOpDesc& face) {
  return kStencilOps.Has(face.StencilFailOp) && kStencilOps.Has(face.StencilDepthFailOp) &&
         kStencilOps.Has(face.StencilPassOp) && kComparisons.Has(face.StencilFunc);
}

bool IsValid(const RenderTargetBlendDesc& blend) {
  // The mask is checked even with blending off, because ToBlendState uses it in both cases. The
  // factors and operations are read only when blending is on.
  if (blend.RenderTargetWriteMask > COLOR_MASK_ALL) return false;
  return !blend.BlendEnable || (kBlendFactors.Has(blend.SrcBlend) && kBlendFactors.Has(blend.DestBlend) &&
                                kBlendFactors.Has(blend.SrcBlendAlpha) && kBlendFactors.Has(blend.DestBlendAlpha) &&
                                kBlendOps.Has(blend.BlendOp) && kBlendOps.Has(blend.BlendOpAlpha));
}

const char* FindTargetFault(const LogicalDevice& vk, const GraphicsPipelineDesc& desc) {
  const auto unusedOrHas = [&](TEXTURE_FORMAT format, VkFormatFeatureFlags feature) {
    return format == TEX_FORMAT_UNKNOWN || (vk.FormatFeatures(ToVkFormat(format)) & feature);
  };
  // This comes before the loop, because the count bounds the reads of RTVFormats and later the
  // writes to the fixed arrays of GraphicsState.
  if (desc.NumRenderTargets > std::min(MAX_RENDER_TARGETS, vk.Limits().maxColorAttachments)) return "too many targets";
  for (uint32_t slot = 0; slot < desc.NumRenderTargets; ++slot) {
    if (!unusedOrHas(desc.RTVFormats[slot], VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) return "a colour target's format";
    if (!IsValid(BlendOf(desc.BlendDesc, slot))) return "a target's blending";
  }
  // A format with stencil alone is refused, because SetTargets names the format as the depth
  // attachment whenever there is one.
  if (!unusedOrHas(desc.DSVFormat, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) ||
      AspectsOf(desc.DSVFormat) == VK_IMAGE_ASPECT_STENCIL_BIT) {
    return "the depth target's format";
  }
  const uint8_t samples = desc.SmplDesc.Count;
  // Vulkan's sample flags have the value of the count itself, so 4 samples is tested as bit 4. The
  // single-bit test is needed because 3 would otherwise match the bits for 1 and 2.
  return std::has_single_bit(samples) && (vk.Limits().framebufferColorSampleCounts & samples) ? nullptr
                                                                                              : "the sample count";
}

// Both faces share the description's masks. The reference is left out because it is a dynamic
// state.
VkStencilOpState ToStencilState(const StencilOpDesc& face, const DepthStencilStateDesc& desc) {
  return {.failOp = kStencilOps[face.StencilFailOp],
          .passOp = kStencilOps[face.StencilPassOp],
          .depthFailOp = kStencilOps[face.StencilDepthFailOp],
          .compareOp = kComparisons[face.StencilFunc],
          .compareMask = desc.StencilReadMask,
          .writeMask = desc.StencilWriteMask};
}

VkPipelineColorBlendAttachmentState ToBlendState(const RenderTargetBlendDesc& blend, bool formatBlends) {
  // Where the format cannot blend, blending is dropped and the colours are written as they are.
  // The factors stay zero, so two such targets compare equal in a key whatever their descriptions
  // asked for.
  if (!blend.BlendEnable || !formatBlends) return {.colorWriteMask = blend.RenderTargetWriteMask};
  return {.blendEnable = VK_TRUE,
          .srcColorBlendFactor = kBlendFactors[blend.SrcBlend],
          .dstColorBlendFactor = kBlendFactors[blend.DestBlend],
          .colorBlendOp = kBlendOps[blend.BlendOp],
          .srcAlphaBlendFactor = kBlendFactors[blend.SrcBlendAlpha],
          .dstAlphaBlendFactor = kBlendFactors[blend.DestBlendAlpha],
          .alphaBlendOp = kBlendOps[blend.BlendOpAlpha],
          .colorWriteMask = blend.RenderTargetWriteMask};
}

template <class... Values>
void Append(std::string& key, const Values&... values) {
  // Padding bytes have no fixed value and would make equal states give different keys, so types
  // with padding do not compile. Floating-point types fail that test for another reason and are
  // let in by name.
  static_assert((... && (std::has_unique_object_representations_v<Values> || std::is_floating_point_v<Values>)));
  (key.append(reinterpret_cast<const char*>(&values), sizeof(values)), ...);
}

}  // namespace

// The first fault found is returned, as words that end the sentence "is refused for". Settings of
// a disabled test are not checked, and SetDepthStencil does not read them either.
const char* FindGraphicsFault(const LogicalDevice& vk, const GraphicsPipelineDesc& desc) {
  const RasterizerStateDesc& raster = desc.RasterizerDesc;
  const DepthStencilStateDesc& depth = desc.DepthStencilDesc;
  const VkPhysicalDeviceFeatures& features = vk.Caps().core;
  if (!kTopologies.Has(desc.PrimitiveTopology)) return "the topology";
  if (!std::ranges::all_of(ElementsOf(desc), [](const auto& each) { return IsValid(each); })) return "the input layout";
  if (!kFillModes.Has(raster.FillMode) || (raster.FillMode != FILL_MODE_SOLID && !features.fillModeNonSolid)) {
    return "the fill mode";
  }
  if (!kCullModes.Has(raster.CullMode)) return "the cull mode";
  // Turning clipping off becomes depth clamping in SetRasterizer, which the device must support.
  if (!raster.DepthClipEnable && !features.depthClamp) return "depth clamping";
  // An infinite or NaN slope would otherwise reach both Vulkan and the key.
  if (!std::isfinite(raster.SlopeScaledDepthBias)) return "the depth bias";
  if (depth.DepthEnable && !kComparisons.Has(depth.DepthFunc)) return "the depth test";
  if (depth.StencilEnable && !(IsValid(depth.FrontFace) && IsValid(depth.BackFace))) return "the stencil test";
  return FindTargetFault(vk, desc);
}

GraphicsState::GraphicsState(const LogicalDevice& vk, const GraphicsPipelineDesc& desc, bool hasPixelShader) {
  SetVertexInput(desc);
  SetRasterizer(desc.RasterizerDesc);
  // SetDepthStencil reads the attachment formats that this call puts in rendering_, so the two
  // cannot change places.
  SetTargets(vk, desc, hasPixelShader);
  SetDepthStencil(desc.DepthStencilDesc);
}

void GraphicsState::SetVertexInput(const GraphicsPipelineDesc& desc) {
  for (const LayoutElement& element : ElementsOf(desc)) {
    auto buffer = std::ranges::find(vertexBuffers_, element.BufferSlot, &VkVertexInputBindingDescription::binding);
    // The first element of a buffer slot adds its binding, with stride 0 and the zero input rate,
    // which is per vertex.
    if (buffer == vertexBuffers_.end()) buffer = vertexBuffers_.insert(buffer, {.binding = element.BufferSlot});
    const AttributeType& type = *TypeOf(element);
    // Elements are packed in the order given, so the stride so far is the offset of the next one.
    // Three floats and then four bytes in one slot get offsets 0 and 12, and the stride ends at
    // 16.
    attributes_.push_back(
        {element.InputIndex, element.BufferSlot, type.formats[element.NumComponents - 1], buffer->stride});
    buffer->stride += type.componentSize * element.NumComponents;
  }
  // The data pointers are taken only now, since adding elements can move the storage of both
  // vectors.
  vertexInput_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO,
                  .vertexBindingDescriptionCount = static_cast<uint32_t>(vertexBuffers_.size()),
                  .pVertexBindingDescriptions = vertexBuffers_.data(),
                  .vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes_.size()),
                  .pVertexAttributeDescriptions = attributes_.data()};
  const PRIMITIVE_TOPOLOGY topology = desc.PrimitiveTopology;
  inputAssembly_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
                    .topology = kTopologies[topology],
                    .primitiveRestartEnable =
                        topology == PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP || topology == PRIMITIVE_TOPOLOGY_LINE_STRIP};
}

void GraphicsState::SetRasterizer(const RasterizerStateDesc& desc) {
  // The bias is enabled if either factor is nonzero. Line widths other than 1 need a device
  // feature.
  rasterization_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
                    .depthClampEnable = !desc.DepthClipEnable,
                    .polygonMode = kFillModes[desc.FillMode],
                    .cullMode = kCullModes[desc.CullMode],
                    .frontFace = desc.FrontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE,
                    .depthBiasEnable = desc.DepthBias != 0 || desc.SlopeScaledDepthBias != 0,
                    .depthBiasConstantFactor = static_cast<float>(desc.DepthBias),
                    .depthBiasSlopeFactor = desc.SlopeScaledDepthBias,
                    .lineWidth = 1};
}

void GraphicsState::SetTargets(const LogicalDevice& vk, const GraphicsPipelineDesc& desc, bool hasPixelShader) {
  formats_ = {.depth = desc.DSVFormat, .colorCount = desc.NumRenderTargets, .samples = desc.SmplDesc.Count};
  // An unused slot keeps its place, so the later targets keep their shader output numbers. Its
  // blend state stays zero, which includes the write mask, so nothing is written there.
  for (uint32_t slot = 0; slot < formats_.colorCount; ++slot) {
    formats_.colors[slot] = desc.RTVFormats[slot];
    colorFormats_[slot] = ToVkFormat(desc.RTVFormats[slot]);
    // Without a pixel shader the colours would be undefined, so none are written.
    if (!hasPixelShader || colorFormats_[slot] == VK_FORMAT_UNDEFINED) continue;
    const bool formatBlends = vk.FormatFeatures(colorFormats_[slot]) & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT;
    blends_[slot] = ToBlendState(BlendOf(desc.BlendDesc, slot), formatBlends);
  }
  colorBlend_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
                 .attachmentCount = formats_.colorCount,
                 .pAttachments = blends_.data()};
  multisample_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
                  .rasterizationSamples = static_cast<VkSampleCountFlagBits>(formats_.samples)};
  const VkFormat depthFormat = ToVkFormat(formats_.depth);
  // A format with depth and stencil is named for both attachments; a depth format without stencil
  // leaves the second undefined.
  const bool hasStencil = AspectsOf(formats_.depth) & VK_IMAGE_ASPECT_STENCIL_BIT;
  rendering_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO,
                .colorAttachmentCount = formats_.colorCount,
                .pColorAttachmentFormats = colorFormats_.data(),
                .depthAttachmentFormat = depthFormat,
                .stencilAttachmentFormat = hasStencil ? depthFormat : VK_FORMAT_UNDEFINED};
}

void GraphicsState::SetDepthStencil(const DepthStencilStateDesc& desc) {
  depthStencil_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  // A test without an attachment is turned off. Depth writes go with it, since Vulkan writes no
  // depth while the depth test is disabled.
  if (desc.DepthEnable && rendering_.depthAttachmentFormat != VK_FORMAT_UNDEFINED) {
    depthStencil_.depthTestEnable = VK_TRUE;
    depthStencil_.depthWriteEnable = desc.DepthWriteEnable;
    depthStencil_.depthCompareOp = kComparisons[desc.DepthFunc];
  }
  if (desc.StencilEnable && rendering_.stencilAttachmentFormat != VK_FORMAT_UNDEFINED) {
    depthStencil_.stencilTestEnable = VK_TRUE;
    depthStencil_.front = ToStencilState(desc.FrontFace, desc);
    depthStencil_.back = ToStencilState(desc.BackFace, desc);
  }
}

// The pointers lead to members and to constants of static storage, so this object must outlive the
// use of the result.
VkGraphicsPipelineCreateInfo GraphicsState::CreateInfo() const {
  return {.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
          .pVertexInputState = &vertexInput_,
          .pInputAssemblyState = &inputAssembly_,
          .pViewportState = &kViewportState,
          .pRasterizationState = &rasterization_,
          .pMultisampleState = &multisample_,
          .pDepthStencilState = &depthStencil_,
          .pColorBlendState = &colorBlend_,
          .pDynamicState = &kDynamicState};
}

std::string GraphicsState::Key(Part part, uint64_t shaderId) const {
  std::string key;
  // The part and the shader lead each key, so keys of different parts never match even when the
  // state after them does.
  Append(key, part, shaderId);
  switch (part) {
    case Part::VertexInput:
      // Restart follows from the topology and the strides from the attributes, so neither is
      // added. With two attributes the key has 4 + 8 + 4 + 2 * 16 = 48 bytes.
      Append(key, inputAssembly_.topology);
      for (const VkVertexInputAttributeDescription& attribute : attributes_) Append(key, attribute);
      break;
    case Part::VertexShader:
      // Whether the bias is enabled is left out because the two factors decide it.
      Append(key, rasterization_.depthClampEnable, rasterization_.polygonMode, rasterization_.cullMode,
             rasterization_.frontFace, rasterization_.depthBiasConstantFactor, rasterization_.depthBiasSlopeFactor);
      break;
    case Part::PixelShader:
      // Colour formats are missing on purpose: MakePart gives this library no colour attachments,
      // so it can serve pipelines that differ in them.
      Append(key, formats_.samples, formats_.depth, depthStencil_.depthTestEnable, depthStencil_.depthWriteEnable,
             depthStencil_.depthCompareOp, depthStencil_.stencilTestEnable, depthStencil_.front, depthStencil_.back);
      break;
    // The whole blend array goes in, and the slots past the colour count are still zero from its
    // initialization.
    case Part::Output: Append(key, formats_, blends_); break;
  }
  return key;
}

}  // namespace Diligent::vulkan
