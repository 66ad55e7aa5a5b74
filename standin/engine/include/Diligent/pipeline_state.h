// Pipelines and their fixed-function state. The state enumerators' values are stored in pipeline files; a description
// with a value or a count out of range is refused.
#pragma once

#include <Diligent/shader_resource_binding.h>
#include <Diligent/texture_format.h>

namespace Diligent {

enum PRIMITIVE_TOPOLOGY : uint8_t {
  PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
  PRIMITIVE_TOPOLOGY_TRIANGLE_LIST = 1,
  PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP = 2,  // Strips restart at the index with all bits set.
  PRIMITIVE_TOPOLOGY_POINT_LIST = 3,
  PRIMITIVE_TOPOLOGY_LINE_LIST = 4,
  PRIMITIVE_TOPOLOGY_LINE_STRIP = 5,
};

enum FILL_MODE : uint8_t { FILL_MODE_WIREFRAME = 1, FILL_MODE_SOLID = 2 };

enum CULL_MODE : uint8_t { CULL_MODE_NONE = 1, CULL_MODE_FRONT = 2, CULL_MODE_BACK = 3 };

enum STENCIL_OP : uint8_t {
  STENCIL_OP_KEEP = 1,
  STENCIL_OP_ZERO = 2,
  STENCIL_OP_REPLACE = 3,
  STENCIL_OP_INCR_SAT = 4,
  STENCIL_OP_DECR_SAT = 5,
  STENCIL_OP_INVERT = 6,
  STENCIL_OP_INCR_WRAP = 7,
  STENCIL_OP_DECR_WRAP = 8,
};

enum BLEND_FACTOR : uint8_t {
  BLEND_FACTOR_ZERO = 1,
  BLEND_FACTOR_ONE = 2,
  BLEND_FACTOR_SRC_COLOR = 3,
  BLEND_FACTOR_INV_SRC_COLOR = 4,
  BLEND_FACTOR_SRC_ALPHA = 5,
  BLEND_FACTOR_INV_SRC_ALPHA = 6,
  BLEND_FACTOR_DEST_ALPHA = 7,
  BLEND_FACTOR_INV_DEST_ALPHA = 8,
  BLEND_FACTOR_DEST_COLOR = 9,
  BLEND_FACTOR_INV_DEST_COLOR = 10,
  BLEND_FACTOR_SRC_ALPHA_SAT = 11,
  BLEND_FACTOR_BLEND_FACTOR = 12,
  BLEND_FACTOR_INV_BLEND_FACTOR = 13,
};

enum BLEND_OPERATION : uint8_t {
  BLEND_OPERATION_ADD = 1,
  BLEND_OPERATION_SUBTRACT = 2,
  BLEND_OPERATION_REV_SUBTRACT = 3,
  BLEND_OPERATION_MIN = 4,
  BLEND_OPERATION_MAX = 5,
};

enum COLOR_MASK : uint8_t {
  COLOR_MASK_NONE = 0,
  COLOR_MASK_RED = 1,
  COLOR_MASK_GREEN = 2,
  COLOR_MASK_BLUE = 4,
  COLOR_MASK_ALPHA = 8,
  COLOR_MASK_RGB = 7,
  COLOR_MASK_ALL = 15,
};
template <>
inline constexpr bool kIsFlagEnum<COLOR_MASK> = true;

struct RenderTargetBlendDesc {
  bool BlendEnable = false;
  BLEND_FACTOR SrcBlend = BLEND_FACTOR_ONE;
  BLEND_FACTOR DestBlend = BLEND_FACTOR_ZERO;
  BLEND_OPERATION BlendOp = BLEND_OPERATION_ADD;
  BLEND_FACTOR SrcBlendAlpha = BLEND_FACTOR_ONE;
  BLEND_FACTOR DestBlendAlpha = BLEND_FACTOR_ZERO;
  BLEND_OPERATION BlendOpAlpha = BLEND_OPERATION_ADD;
  COLOR_MASK RenderTargetWriteMask = COLOR_MASK_ALL;
};

struct BlendStateDesc {
  bool IndependentBlendEnable = false;  // Without it every target blends as target 0.
  RenderTargetBlendDesc RenderTargets[MAX_RENDER_TARGETS];
};

struct RasterizerStateDesc {
  FILL_MODE FillMode = FILL_MODE_SOLID;
  CULL_MODE CullMode = CULL_MODE_BACK;
  bool FrontCounterClockwise = false;  // As seen in the picture.
  bool DepthClipEnable = true;
  bool ScissorEnable = false;
  int32_t DepthBias = 0;
  float SlopeScaledDepthBias = 0;
};

struct StencilOpDesc {
  STENCIL_OP StencilFailOp = STENCIL_OP_KEEP;
  STENCIL_OP StencilDepthFailOp = STENCIL_OP_KEEP;
  STENCIL_OP StencilPassOp = STENCIL_OP_KEEP;
  COMPARISON_FUNCTION StencilFunc = COMPARISON_FUNC_ALWAYS;
};

struct DepthStencilStateDesc {
  bool DepthEnable = true;
  bool DepthWriteEnable = true;
  COMPARISON_FUNCTION DepthFunc = COMPARISON_FUNC_LESS;
  bool StencilEnable = false;
  uint8_t StencilReadMask = 0xFF;
  uint8_t StencilWriteMask = 0xFF;
  StencilOpDesc FrontFace;
  StencilOpDesc BackFace;
};

// A vertex attribute. Those of one buffer slot follow each other without gaps, and their sizes sum to its stride.
struct LayoutElement {
  uint32_t InputIndex = 0;
  uint32_t BufferSlot = 0;
  uint32_t NumComponents = 0;
  VALUE_TYPE ValueType = VT_FLOAT32;
  bool IsNormalized = false;
};

struct InputLayoutDesc {
  const LayoutElement* LayoutElements = nullptr;
  uint32_t NumElements = 0;
};

struct SampleDesc {
  uint8_t Count = 1;
};

// Clip space has y up and depth from 0 to 1.
struct GraphicsPipelineDesc {
  BlendStateDesc BlendDesc;
  RasterizerStateDesc RasterizerDesc;
  DepthStencilStateDesc DepthStencilDesc;
  InputLayoutDesc InputLayout;
  PRIMITIVE_TOPOLOGY PrimitiveTopology = PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  uint8_t NumRenderTargets = 0;
  TEXTURE_FORMAT RTVFormats[MAX_RENDER_TARGETS] = {};  // TEX_FORMAT_UNKNOWN leaves a slot unused.
  TEXTURE_FORMAT DSVFormat = TEX_FORMAT_UNKNOWN;
  SampleDesc SmplDesc;
};

struct ShaderResourceVariableDesc {
  SHADER_TYPE ShaderStages = SHADER_TYPE_UNKNOWN;
  const char* Name = nullptr;
  SHADER_RESOURCE_VARIABLE_TYPE Type = SHADER_RESOURCE_VARIABLE_TYPE_STATIC;
};

// The layout of a pipeline without a signature: each resource of each shader is a variable of that stage.
struct PipelineResourceLayoutDesc {
  SHADER_RESOURCE_VARIABLE_TYPE DefaultVariableType = SHADER_RESOURCE_VARIABLE_TYPE_STATIC;
  const ShaderResourceVariableDesc* Variables = nullptr;
  uint32_t NumVariables = 0;
  const ImmutableSamplerDesc* ImmutableSamplers = nullptr;
  uint32_t NumImmutableSamplers = 0;
};

struct PipelineStateDesc {
  const char* Name = nullptr;
  PipelineResourceLayoutDesc ResourceLayout;  // Read at creation only.
};

enum PSO_CREATE_FLAGS : uint32_t {
  PSO_CREATE_FLAG_NONE = 0,
  // No warning for a variable of the layout that no shader has.
  PSO_CREATE_FLAG_IGNORE_MISSING_VARIABLES = 1 << 0,
  // Compiled on the device's threads, where it has them; see GetStatus.
  PSO_CREATE_FLAG_ASYNCHRONOUS = 1 << 1,
  // Linked at once from parts shared with the signature's other pipelines, and replaced by the whole pipeline when
  // that has compiled. Needs a signature, and a device made with graphics pipeline libraries and dynamic rendering.
  PSO_CREATE_FLAG_LINK_FROM_PARTS = 1 << 2,
};
template <>
inline constexpr bool kIsFlagEnum<PSO_CREATE_FLAGS> = true;

struct PipelineStateCreateInfo {
  PipelineStateDesc PSODesc;
  PSO_CREATE_FLAGS Flags = PSO_CREATE_FLAG_NONE;
  IPipelineResourceSignature* const* ppResourceSignatures = nullptr;
  uint32_t ResourceSignaturesCount = 0;  // 0 or 1.
  IPipelineStateCache* pPSOCache = nullptr;
};

struct GraphicsPipelineStateCreateInfo : PipelineStateCreateInfo {
  GraphicsPipelineDesc GraphicsPipeline;
  IShader* pVS = nullptr;
  IShader* pPS = nullptr;  // May be null.
};

struct ComputePipelineStateCreateInfo : PipelineStateCreateInfo {
  IShader* pCS = nullptr;
};

enum PIPELINE_STATE_STATUS : uint8_t {
  PIPELINE_STATE_STATUS_COMPILING,
  PIPELINE_STATE_STATUS_READY,
  PIPELINE_STATE_STATUS_FAILED,
};

class IPipelineState : public IDeviceObject {
 public:
  virtual const PipelineStateDesc& GetDesc() const = 0;
  virtual PIPELINE_STATE_STATUS GetStatus(bool waitForCompletion = false) = 0;
  // As those of a signature, on the pipeline's layout.
  virtual IShaderResourceVariable* GetStaticVariableByName(SHADER_TYPE stage, const char* name) = 0;
  virtual void CreateShaderResourceBinding(IShaderResourceBinding** binding, bool initStaticResources) = 0;
};

// The cache always loads and stores. Data that is damaged, or from another GPU or driver, is left out.
struct PipelineStateCacheCreateInfo {
  const char* Name = nullptr;
  const void* pCacheData = nullptr;
  size_t CacheDataSize = 0;
};

class IPipelineStateCache : public IDeviceObject {
 public:
  // Null on failure. Any thread may ask while pipelines are being made.
  virtual void GetData(IDataBlob** data) = 0;
};

}  // namespace Diligent
