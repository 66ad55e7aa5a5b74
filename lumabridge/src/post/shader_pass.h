#pragma once

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lumabridge/src/post/blitter.h"
#include "lumabridge/src/post/textures.h"

namespace lumabridge {

// The pieces of a shader's text, one after the other and each ending its line.
[[nodiscard]] std::string JoinShaderText(std::initializer_list<std::string_view> pieces);

// A pipeline with its binding: a full-screen draw or a dispatch, over one constant block and a few textures.
class ShaderPass {
 public:
  struct Texture {
    const char* name = nullptr;
    const Diligent::SamplerDesc* sampler = nullptr;  // None for a storage image, or beside a separate sampler.
  };
  struct Resources {
    const char* constantsName = nullptr;  // A shader may lack the block.
    Diligent::IBuffer* constants = nullptr;
    std::vector<Texture> textures;
    const char* linearSampler = nullptr;  // The name of a separate sampler object.
  };
  struct Output {
    Diligent::TEXTURE_FORMAT format = Diligent::TEX_FORMAT_UNKNOWN;
    Diligent::RenderTargetBlendDesc blend;
  };
  // In the order of Resources::textures.
  using Views = std::initializer_list<Diligent::ITextureView*>;

  // Each gives an empty pass when a shader is missing or the pipeline cannot be made.
  [[nodiscard]] static ShaderPass Graphics(Diligent::IRenderDevice* device, const char* name,
                                           Diligent::IShader* vertexShader, Diligent::IShader* pixelShader,
                                           const Resources& resources, const Output& output);
  [[nodiscard]] static ShaderPass Compute(Diligent::IRenderDevice* device, const char* name, Diligent::IShader* shader,
                                          const Resources& resources);

  explicit operator bool() const { return binding_ != nullptr; }

  // Leaves the target bound.
  void Draw(Diligent::IDeviceContext* context, Views views, Diligent::ITextureView* target, const BlitRect& rect) const;
  void Draw(Diligent::IDeviceContext* context, Views views, Diligent::ITextureView* target) const;
  // As many groups as cover `area`, when one covers `group`.
  void Dispatch(Diligent::IDeviceContext* context, Views views, Extent area, Extent group) const;

 private:
  void CreateBinding(Diligent::SHADER_TYPE stage, const Resources& resources);
  void Commit(Diligent::IDeviceContext* context, Views views) const;

  Diligent::RefCntAutoPtr<Diligent::IPipelineState> pipeline_;
  Diligent::RefCntAutoPtr<Diligent::IShaderResourceBinding> binding_;
  std::vector<Diligent::IShaderResourceVariable*> textures_;
};

// Passes its argument on, with an error in the log when that is empty.
[[nodiscard]] ShaderPass ReportIfMissing(ShaderPass pass, std::string_view name);

void UnbindRenderTargets(Diligent::IDeviceContext* context);

}  // namespace lumabridge
