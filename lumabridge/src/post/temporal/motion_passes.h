#pragma once

#include <Diligent/pipeline_state.h>
#include <Diligent/texture.h>

#include <string_view>

#include "lumabridge/src/post/temporal/view_inputs.h"

namespace lumabridge {

inline constexpr Diligent::TEXTURE_FORMAT kMotionVectorFormat = Diligent::TEX_FORMAT_RG16_FLOAT;
inline constexpr Diligent::TEXTURE_FORMAT kDepthCopyFormat = Diligent::TEX_FORMAT_R32_FLOAT;

// What the depth buffer holds at a view's near and far planes.
struct PlaneDepths {
  float nearPlane = 0;
  float farPlane = 1;

  [[nodiscard]] bool Reversed() const { return nearPlane > farPlane; }
};

// The upscaler's two full-screen passes over the view's depth. Each leaves its target bound.
class MotionPasses {
 public:
  [[nodiscard]] bool CreateCameraMotionPass(Diligent::IRenderDevice* device);
  // After the other.
  [[nodiscard]] bool CreateDepthCopyPass(Diligent::IRenderDevice* device);

  // The motion that every pixel has if only the camera moved.
  void DrawCameraMotion(Diligent::IDeviceContext* context, Diligent::ITextureView* depth, Diligent::ITexture* target,
                        const Matrix4& reprojection, const Jitter& jitter, PlaneDepths planes);
  // The projection's depth. After DrawCameraMotion in the same frame, whose planes it takes.
  void CopyDepth(Diligent::IDeviceContext* context, Diligent::ITextureView* depth, Diligent::ITexture* target);

 private:
  struct Pass {
    void Draw(Diligent::IDeviceContext* context, Diligent::ITextureView* depth, Diligent::ITexture* target) const;

    Diligent::RefCntAutoPtr<Diligent::IPipelineState> pipeline;
    Diligent::RefCntAutoPtr<Diligent::IShaderResourceBinding> binding;  // Null: the pass could not be made.
  };

  [[nodiscard]] Pass CreatePass(Diligent::IRenderDevice* device, const std::string& name, std::string_view body,
                                Diligent::TEXTURE_FORMAT format) const;

  Diligent::RefCntAutoPtr<Diligent::IBuffer> constants_;
  Diligent::RefCntAutoPtr<Diligent::IShader> vertexShader_;
  Pass cameraMotion_;
  Pass depthCopy_;
};

}  // namespace lumabridge
