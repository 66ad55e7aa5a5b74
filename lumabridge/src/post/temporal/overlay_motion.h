#pragma once

#include <Diligent/buffer.h>
#include <Diligent/pipeline_state.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumabridge/src/profile.h"

namespace lumabridge {

// In the game's 2D coordinates.
using OverlayPoint = std::array<float, 2>;

// A 2D draw of this frame, as the profile's callback sees it. The callback may change both lists in place.
struct OverlayDraw {
  uint64_t vertexProgram = 0;
  std::span<OverlayPoint> positions;
  std::span<OverlayPoint> lastPositions;  // Equal to the positions when the draw was not matched.
  bool matched = false;
};

// Gives the game's 2D layer motion vectors, so that frame generation moves the HUD instead of smearing it (D124). For
// the thread that executes commands.
class OverlayMotion {
 public:
  struct Statistics {
    uint32_t draws = 0;
    uint32_t matched = 0;
  };

  // Matches the draw with the last frame's nearest under the same key. Takes whole triangle and quad lists only.
  void Record(uint64_t key, uint64_t vertexProgram, uint32_t primitiveType, std::span<const OverlayPoint> positions);
  // Ends the frame: draws its motion, on the near plane, over frame generation's inputs, which cover width x height of
  // the game's 2D coordinates. True when it drew. It uses the immediate context directly.
  bool Draw(Diligent::IRenderDevice* device, Diligent::IDeviceContext* context, Diligent::ITexture* motionVectors,
            Diligent::ITexture* depth, uint32_t width, uint32_t height, OverlayMotionCallback callback);
  // Ends a frame without a view: the next one matches nothing.
  void Clear();

  [[nodiscard]] Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  struct Recorded {
    uint64_t vertexProgram;
    bool quads;
    size_t first;  // In the frame's positions.
    size_t count;
    OverlayPoint centre;
    bool matched = false;
  };

  struct Frame {
    void Clear();

    std::vector<Recorded> draws;
    std::vector<OverlayPoint> positions;
    std::vector<OverlayPoint> lastPositions;
    std::unordered_map<uint64_t, std::vector<size_t>> drawsByKey;
  };

  struct Vertex {
    OverlayPoint position;  // In clip space.
    OverlayPoint motion;    // In pixels of the motion vectors.
  };

  [[nodiscard]] const Recorded* FindInLastFrame(uint64_t key, const Recorded& draw) const;
  void ShowTo(OverlayMotionCallback callback);
  void BuildVertices(OverlayPoint space, OverlayPoint pixels);
  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device);
  [[nodiscard]] bool EnsurePipeline(Diligent::IRenderDevice* device);
  [[nodiscard]] bool UploadVertices(Diligent::IRenderDevice* device, Diligent::IDeviceContext* context);

  Frame current_;
  Frame last_;
  std::vector<OverlayDraw> callbackDraws_;
  std::vector<Vertex> vertices_;
  Diligent::RefCntAutoPtr<Diligent::IPipelineState> pipeline_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> vertexBuffer_;
  bool setUpFailed_ = false;
  Statistics statistics_;
};

}  // namespace lumabridge
