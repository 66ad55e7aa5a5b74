#pragma once

#include <Diligent/graphics_types.h>
#include <Diligent/object.h>

namespace Diligent {

struct ShaderDesc {
  const char* Name = nullptr;
  SHADER_TYPE ShaderType = SHADER_TYPE_UNKNOWN;
  // A sampler object named after a texture plus the suffix then takes that texture's immutable sampler.
  bool UseCombinedTextureSamplers = false;
  const char* CombinedSamplerSuffix = "_sampler";
};

// The SPIR-V must keep its names: resources bind by them, and their sets and bindings are assigned anew.
struct ShaderCreateInfo {
  ShaderDesc Desc;
  const void* ByteCode = nullptr;
  size_t ByteCodeSize = 0;
  const char* EntryPoint = "main";
};

enum SHADER_RESOURCE_TYPE : uint8_t {
  SHADER_RESOURCE_TYPE_CONSTANT_BUFFER,
  SHADER_RESOURCE_TYPE_TEXTURE_SRV,
  SHADER_RESOURCE_TYPE_BUFFER_SRV,
  SHADER_RESOURCE_TYPE_TEXTURE_UAV,
  SHADER_RESOURCE_TYPE_BUFFER_UAV,
  SHADER_RESOURCE_TYPE_SAMPLER,
};

struct ShaderResourceDesc {
  const char* Name = nullptr;  // Of a buffer or of push constants: the name of the block's type.
  SHADER_RESOURCE_TYPE Type = SHADER_RESOURCE_TYPE_CONSTANT_BUFFER;
};

class IShader : public IDeviceObject {
 public:
  virtual const ShaderDesc& GetDesc() const = 0;
  virtual uint32_t GetResourceCount() const = 0;
  virtual void GetResourceDesc(uint32_t index, ShaderResourceDesc& desc) const = 0;
};

}  // namespace Diligent
