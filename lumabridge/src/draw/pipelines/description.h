#pragma once

#include <Diligent/pipeline_state.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumabridge {

// Names one game pipeline: its two host shaders and all its fixed-function state, in the graphics engine's own codes.
// The bytes are the pipeline cache's key and are stored in files, so nothing may move and what does not apply is zero.
struct PipelineDescription {
  static constexpr size_t kColorTargets = 4;

  struct StencilFace {
    Diligent::STENCIL_OP fail{};
    Diligent::STENCIL_OP depthFail{};
    Diligent::STENCIL_OP pass{};
    Diligent::COMPARISON_FUNCTION compare{};
  };

  struct BlendEquation {
    Diligent::BLEND_FACTOR source{};
    Diligent::BLEND_FACTOR destination{};
    Diligent::BLEND_OPERATION operation{};

    bool operator==(const BlendEquation&) const = default;
  };

  struct Blend {
    uint8_t enable = 0;
    BlendEquation color;
    BlendEquation alpha;
    Diligent::COLOR_MASK writeMask{};
  };

  Diligent::IShader* vertexShader = nullptr;
  Diligent::IShader* pixelShader = nullptr;  // Null: the pipeline has no pixel stage.

  std::array<Diligent::TEXTURE_FORMAT, kColorTargets> colorFormats{};
  Diligent::TEXTURE_FORMAT depthFormat{};
  uint8_t colorTargetCount = 0;
  uint8_t sampleCount = 0;

  Diligent::PRIMITIVE_TOPOLOGY topology{};
  Diligent::CULL_MODE cullMode{};
  uint8_t frontCounterClockwise = 0;
  uint8_t wireframe = 0;
  uint8_t depthClip = 0;

  uint8_t depthTest = 0;
  uint8_t depthWrite = 0;
  Diligent::COMPARISON_FUNCTION depthCompare{};
  uint8_t stencilEnable = 0;
  uint8_t stencilReadMask = 0;
  uint8_t stencilWriteMask = 0;
  StencilFace frontStencil;
  StencilFace backStencil;
  std::array<uint8_t, 5> reserved47{};

  int32_t depthBias = 0;  // In the depth format's smallest steps.
  float slopeScaledDepthBias = 0;

  std::array<Blend, kColorTargets> blends{};
  std::array<uint8_t, 4> reserved92{};

  bool operator==(const PipelineDescription& other) const { return std::memcmp(this, &other, sizeof other) == 0; }

  struct Hash {
    size_t operator()(const PipelineDescription& description) const;
  };
};

static_assert(offsetof(PipelineDescription, topology) == 28 && offsetof(PipelineDescription, frontStencil) == 39 &&
              offsetof(PipelineDescription, depthBias) == 52 && offsetof(PipelineDescription, blends) == 60 &&
              sizeof(PipelineDescription) == 96);

// Whether a draw could have had this state. A description from a file must pass before it is made into a pipeline.
[[nodiscard]] bool IsPossible(const PipelineDescription& description);

// The pipeline that draws the same geometry again into the motion vectors, where it is what is seen.
[[nodiscard]] PipelineDescription MotionDescription(PipelineDescription drawn, Diligent::IShader* motionVertexShader,
                                                    Diligent::IShader* motionPixelShader);

[[nodiscard]] Diligent::GraphicsPipelineDesc ToGraphicsPipelineDesc(const PipelineDescription& description);

}  // namespace lumabridge
