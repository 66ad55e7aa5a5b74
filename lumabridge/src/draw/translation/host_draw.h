#pragma once

#include <array>
#include <cstdint>

#include <Diligent/device_context.h>
#include <rex/graphics/draw_util.h>
#include <rex/graphics/primitive_processor.h>

#include "lumabridge/src/draw/draw_request.h"
#include "lumabridge/src/draw/pipelines/guest_state.h"
#include "lumabridge/src/draw/pipelines/pipeline_cache.h"
#include "lumabridge/src/draw/shaders/shader_keys.h"

namespace lumabridge {

struct TargetViews {
  std::array<Diligent::ITextureView*, kColorTargetCount> colors{};  // Null where none is bound.
  Diligent::ITextureView* depth = nullptr;
  uint32_t colorCount = 0;  // Up to the last one bound.

  bool operator==(const TargetViews&) const = default;
};

struct DrawCall {
  Diligent::IBuffer* indexBuffer = nullptr;  // Null for a draw without indices.
  uint64_t indexOffset = 0;                  // In bytes.
  Diligent::VALUE_TYPE indexType = Diligent::VT_UINT16;
  uint32_t count = 0;  // Of indices, or else of vertices.
};

// One guest draw on its way to the host. The stages of DrawPath::Draw fill it from top to bottom.
struct HostDraw {
  const DrawRequest& request;
  rex::graphics::xenos::MsaaSamples gameMsaa;  // The registers say one sample during the draw.

  rex::graphics::SpirvShader* vertexShader = nullptr;
  rex::graphics::SpirvShader* pixelShader = nullptr;  // Null when only depth and stencil are drawn.
  rex::graphics::ProcessedPrimitive primitive{};
  ShaderKeys keys{};
  DrawState state{};

  TargetViews views{};
  const HostTarget* reference = nullptr;  // The first bound target, whose size and scale are the draw's.
  bool mainView = false;                  // That target has the size of the game's output.

  PipelineDescription description{};
  PipelineCache::Entry* pipeline = nullptr;

  rex::graphics::ViewportInfo guestViewport{};
  Diligent::Viewport viewport{};  // In host pixels, like the scissor.
  Diligent::Rect scissor{};

  uint32_t textureMask = 0;      // The fetch constants of both shaders.
  uint32_t firstVertexBase = 0;  // In words: the address of the first vertex buffer that it fetches from.
  DrawCall call{};
};

}  // namespace lumabridge
