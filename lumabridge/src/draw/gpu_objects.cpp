#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;

namespace {

SHADER_TYPE ShaderTypeOf(GlslStage stage) {
  if (stage == GlslStage::kVertex) return SHADER_TYPE_VERTEX;
  return stage == GlslStage::kCompute ? SHADER_TYPE_COMPUTE : SHADER_TYPE_PIXEL;
}

}  // namespace

RefCntAutoPtr<IShader> MakeShader(IRenderDevice* device, GlslStage stage, std::string_view text, const char* name,
                                  Samplers samplers) {
  return MakeShader(device, stage, CompileGlsl(stage, text, name), name, samplers);
}

RefCntAutoPtr<IShader> MakeShader(IRenderDevice* device, GlslStage stage, std::span<const uint32_t> spirv,
                                  const char* name, Samplers samplers) {
  RefCntAutoPtr<IShader> shader;
  if (spirv.empty()) return shader;
  const ShaderDesc desc{
      .Name = name, .ShaderType = ShaderTypeOf(stage), .UseCombinedTextureSamplers = samplers == Samplers::kCombined};
  device->CreateShader({.Desc = desc, .ByteCode = spirv.data(), .ByteCodeSize = spirv.size_bytes()}, &shader);
  return shader;
}

RefCntAutoPtr<ITexture> MakeTexture(IRenderDevice* device, const char* name, uint32_t width, uint32_t height,
                                    TEXTURE_FORMAT format, BIND_FLAGS bindFlags) {
  RefCntAutoPtr<ITexture> texture;
  device->CreateTexture({.Name = name, .Width = width, .Height = height, .Format = format, .BindFlags = bindFlags},
                        nullptr, &texture);
  return texture;
}

RefCntAutoPtr<IBuffer> MakeConstantBuffer(IRenderDevice* device, const char* name, uint64_t size) {
  RefCntAutoPtr<IBuffer> buffer;
  device->CreateBuffer({.Name = name,
                        .Size = size,
                        .BindFlags = BIND_UNIFORM_BUFFER,
                        .Usage = USAGE_DYNAMIC,
                        .CPUAccessFlags = CPU_ACCESS_WRITE},
                       nullptr, &buffer);
  return buffer;
}

}  // namespace lumabridge
