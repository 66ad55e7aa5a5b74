// The objects that every pass of the renderer makes. Each function gives null on failure.
#pragma once

#include <Diligent/render_device.h>

#include <span>
#include <string_view>

#include "lumabridge/src/draw/glsl.h"

namespace lumabridge {

enum class Samplers { kCombined, kSeparate };

// The entry point is "main"; combined samplers' names end in "_sampler".
[[nodiscard]] Diligent::RefCntAutoPtr<Diligent::IShader> MakeShader(Diligent::IRenderDevice* device, GlslStage stage,
                                                                    std::string_view text, const char* name,
                                                                    Samplers samplers = Samplers::kCombined);
[[nodiscard]] Diligent::RefCntAutoPtr<Diligent::IShader> MakeShader(Diligent::IRenderDevice* device, GlslStage stage,
                                                                    std::span<const uint32_t> spirv, const char* name,
                                                                    Samplers samplers = Samplers::kCombined);

// Two-dimensional, with one level, one slice and one sample, in GPU memory.
[[nodiscard]] Diligent::RefCntAutoPtr<Diligent::ITexture> MakeTexture(Diligent::IRenderDevice* device, const char* name,
                                                                      uint32_t width, uint32_t height,
                                                                      Diligent::TEXTURE_FORMAT format,
                                                                      Diligent::BIND_FLAGS bindFlags);

// A dynamic uniform buffer, for Diligent::WriteDynamicBuffer.
[[nodiscard]] Diligent::RefCntAutoPtr<Diligent::IBuffer> MakeConstantBuffer(Diligent::IRenderDevice* device,
                                                                            const char* name, uint64_t size);

}  // namespace lumabridge
