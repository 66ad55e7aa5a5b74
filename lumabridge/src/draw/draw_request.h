#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lumabridge/src/resources/render_targets.h"

namespace lumabridge {

struct CapturedProgram;

// Vertices or indices as they were at the draw call; guest memory may hold something else by now.
struct Copy {
  uint32_t guestAddress = 0;
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
};

// What the executor asks of the draw path for one draw, besides what the register file says.
struct DrawRequest {
  const CapturedProgram* vs = nullptr;
  const CapturedProgram* ps = nullptr;
  std::span<const Copy> copies;
  DrawTargets targets{};
  bool tiling = false;  // A tiled pass is drawn once, so the window covers the whole target.

  bool forgetBoundState = false;  // Something else has bound targets or a pipeline since the last draw.
  bool uploadedAhead = false;     // Its data came with the current batch (D98).
  bool waitForPipeline = false;   // D101.
  bool skipUntilReady = false;    // A steady pass (D126).

  uint32_t outputWidth = 0;  // The game's, in guest pixels.
  uint32_t outputHeight = 0;
  bool jitterDraw = false;
  bool jitterAfterView = false;  // If it is a perspective draw that tests depth (D161).
  std::array<float, 2> jitterPair{};
  float mipBias = 0.0f;
  bool objectMotion = false;     // D48.
  bool recordViewDraws = false;  // For the camera vote and the matching of the view's draws.
  bool aoDraws = false;
  bool seekViewStart = false;
  bool lastFrameHadView = false;
  bool continuingView = false;  // D159.
};

// What the draw path learned from that draw.
struct DrawResult {
  bool viewBegan = false;
  bool jitterAfterViewApplied = false;
  bool depthTest = false;
  bool depthWrite = false;
  bool perspective = false;
  uint32_t resolveRead = 0;  // The id of the resolved texture that it sampled, or 0.
};

}  // namespace lumabridge
