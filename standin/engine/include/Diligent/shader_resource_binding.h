// How resources reach shaders: variables found by stage and name. A variable that was never set reads zeros.
#pragma once

#include <Diligent/sampler.h>
#include <Diligent/shader.h>

namespace Diligent {

enum SHADER_RESOURCE_VARIABLE_TYPE : uint8_t {
  SHADER_RESOURCE_VARIABLE_TYPE_STATIC,   // Set on the pipeline or signature, before its bindings are made.
  SHADER_RESOURCE_VARIABLE_TYPE_MUTABLE,  // Set on a binding, seldom.
  SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC,  // Set on a binding, at any time; takes effect at the next commit.
};

// Lives as long as the binding, pipeline or signature that gave it.
class IShaderResourceVariable {
 public:
  // Keeps a reference to a buffer (constant buffers), a buffer view, a texture view or a sampler. Null unsets.
  virtual void Set(IDeviceObject* object) = 0;
  virtual IDeviceObject* Get() const = 0;
  // For a push-constant block; `first` and `count` are in 32-bit words.
  virtual void SetInlineConstants(const void* constants, uint32_t first, uint32_t count) = 0;
  // For GetVariableByIndex, on any binding of the same pipeline or signature.
  virtual uint32_t GetIndex() const = 0;

 protected:
  ~IShaderResourceVariable() = default;
};

// Holds the mutable and dynamic variables. One thread at a time sets and commits a binding.
class IShaderResourceBinding : public IObject {
 public:
  // Null when the stage has no such variable.
  virtual IShaderResourceVariable* GetVariableByName(SHADER_TYPE stage, const char* name) = 0;
  virtual IShaderResourceVariable* GetVariableByIndex(SHADER_TYPE stage, uint32_t index) = 0;
};

struct ImmutableSamplerDesc {
  SHADER_TYPE ShaderStages = SHADER_TYPE_UNKNOWN;
  const char* SamplerOrTextureName = nullptr;
  SamplerDesc Desc;
};

struct PipelineResourceDesc {
  SHADER_TYPE ShaderStages = SHADER_TYPE_UNKNOWN;
  const char* Name = nullptr;
  SHADER_RESOURCE_TYPE ResourceType = SHADER_RESOURCE_TYPE_CONSTANT_BUFFER;
  SHADER_RESOURCE_VARIABLE_TYPE VarType = SHADER_RESOURCE_VARIABLE_TYPE_MUTABLE;
};

// Textures and samplers are separate objects in a signature.
struct PipelineResourceSignatureDesc {
  const char* Name = nullptr;
  const PipelineResourceDesc* Resources = nullptr;
  uint32_t NumResources = 0;
};

// One layout for many pipelines: a binding made from it serves them all.
class IPipelineResourceSignature : public IDeviceObject {
 public:
  // Null when the stage has no such static variable.
  virtual IShaderResourceVariable* GetStaticVariableByName(SHADER_TYPE stage, const char* name) = 0;
  // With `initStaticResources` the binding takes what the static variables hold now.
  virtual void CreateShaderResourceBinding(IShaderResourceBinding** binding, bool initStaticResources) = 0;
};

}  // namespace Diligent
