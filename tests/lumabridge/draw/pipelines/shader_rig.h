// The shader and pipeline caches on a real device, with just enough around them to draw.
#pragma once

#include <rex/graphics/system_constants.h>

#include <array>
#include <optional>

#include "lumabridge/src/draw/pipelines/pipeline_cache.h"
#include "lumabridge/src/draw/shaders/shader_cache.h"
#include "lumabridge/src/draw/shaders/shader_keys.h"
#include "tests/support/gpu/gpu_test.h"

namespace lumabridge {

using Float4 = std::array<float, 4>;
using rex::graphics::HostVertexShaderType;
using rex::graphics::xenos::ShaderType;

class ShaderRig : public test::GpuTest {
 protected:
  static constexpr uint32_t kSide = 4;
  // Covers the target, and hands c0 on as interpolator 0 and the position as interpolator 1.
  static constexpr char kCoveringShader[] = R"(
    vfetch r1.xy01, r0.x, vf0, float2, stride=2
    mov oPos, r1
    mov o0, c0
    mov o1, r1
  )";

  struct Programs {
    ShaderCache::Shader* vertex;
    ShaderCache::Shader* pixel;
    ShaderKeys keys;
  };

  void SetUp() override;
  // New caches, which read the flags again.
  void Restart();

  Programs Analyze(const std::string& vertex, const std::string& pixel);
  // Waits while `request(pending)` is pending.
  Diligent::IShader* Await(const std::function<Diligent::IShader*(bool& pending)>& request);
  PipelineDescription Describe(const Programs& programs);
  PipelineCache::Entry& ReadyPipeline(const PipelineDescription& description, const Programs& programs,
                                      PipelineCache::Kind kind = PipelineCache::Kind::kDraw);

  // Draws into a cleared target with the state below.
  test::Image<Float4> Draw(const std::string& vertex, const std::string& pixel);
  test::Image<Float4> Draw(PipelineCache::Entry& entry, Diligent::IPipelineState* pipeline);

  // Copies the words, big-endian, to the end of guest memory and points the vertex fetch constant at them.
  void SetVertices(uint32_t fetchConstant, const std::vector<uint32_t>& words);
  void SetVertices(uint32_t fetchConstant, std::initializer_list<float> values);
  void SetConstant(ShaderType stage, uint32_t number, Float4 value);
  void WriteFloatConstants(const ShaderCache::Shader& shader, Diligent::IBuffer* buffer);

  rex::graphics::RegisterFile registers;
  rex::graphics::SystemConstants system;
  std::vector<uint32_t> memory;
  HostVertexShaderType hostType = HostVertexShaderType::Vertex;
  uint32_t vertexCount = 3;  // Of a strip.
  // By fetch constant and signedness.
  std::array<std::array<Diligent::RefCntAutoPtr<Diligent::ITextureView>, 2>, 32> textures;
  Diligent::RefCntAutoPtr<Diligent::ITexture> target, depthTarget;

  Diligent::RefCntAutoPtr<Diligent::IBuffer> memoryBuffer, systemBuffer, boolLoopBuffer, fetchBuffer, motionBuffer;
  Diligent::RefCntAutoPtr<Diligent::ISampler> sampler;
  std::optional<ShaderCache> shaders;
  std::optional<PipelineCache> pipelines;

 private:
  Diligent::IShaderResourceBinding* Bind(PipelineCache::Entry& entry);
};

}  // namespace lumabridge
