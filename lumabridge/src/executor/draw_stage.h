#pragma once

#include <rex/graphics/registers.h>

#include <array>
#include <bitset>
#include <optional>
#include <span>
#include <vector>

#include "lumabridge/src/draw/draw_request.h"
#include "lumabridge/src/executor/stage.h"

namespace lumabridge::renderer {

class UploadAhead;

// A draw of the game's 2D layer, as frame generation follows it from frame to frame (D124).
struct LayerDraw {
  uint64_t key = 0;  // The same for the same element in the next frame.
  uint64_t vertexProgram = 0;
  uint32_t primitiveType = 0;
  std::span<const OverlayPoint> positions;  // Each vertex's first two floats.
};

// Everything around a draw: its targets, what the draw path is to do with it, and where it leaves the main 3D view.
class DrawStage : Stage {
 public:
  DrawStage(const Stage& shared, rex::graphics::RegisterFile& registers) : Stage(shared), registers_(registers) {}

  void ExecuteDraw(const Command& command, UploadAhead& uploadAhead);

  // Before the draw path's work. The request points into the command and into this stage, until the next call.
  [[nodiscard]] DrawRequest Prepare(const Command& command);
  // After it.
  void Finish(const Command& command, const DrawRequest& request, const DrawResult& result);

  // Whether the ambient occlusion needs a new copy of the scene, should the draw be a translucent one (D188).
  [[nodiscard]] bool AmbientKeepDue(const DrawTargets& targets) const;
  // Nothing unless the 2D layer's motion is wanted and this draw belongs to it. Valid until the next call.
  [[nodiscard]] std::optional<LayerDraw> AsLayerDraw(const DrawRequest& request);

 private:
  [[nodiscard]] bool StartDrawPath(UploadAhead& uploadAhead);
  [[nodiscard]] DrawTargets SelectTargets(const Command& command);
  void MarkDrawPass(const Command& command, const HostTarget* mainTarget);
  void DecideWaiting(HostTarget* mainTarget, DrawRequest& request) const;
  void DecideViewFeatures(const Command& command, DrawRequest& request);
  void KeepAmbientSurfaces();
  [[nodiscard]] std::span<const Copy> GatherCopies(const Command& command);

  void NoteJitterAfterView(const DrawResult& result);
  void NoteResolveRead(const DrawTargets& targets, uint32_t resolveId);
  void FollowView(const Command& command, const DrawTargets& targets, const DrawResult& result);
  void NoteDrawBeforeView(const DrawResult& result);
  void RecordViewTargets(const Command& command, const DrawTargets& targets);

  [[nodiscard]] bool InViewWithFeatures() const;
  [[nodiscard]] bool HasOutputSize(const HostTarget* target) const;
  [[nodiscard]] rex::graphics::reg::DrawInitiator Initiator() const;

  rex::graphics::RegisterFile& registers_;
  bool drawPathFailed_ = false;
  std::array<Copy, std::tuple_size_v<decltype(Command::copies)>> copies_;
  std::vector<OverlayPoint> layerPositions_;
  std::bitset<64> jitterLoggedPrimitives_;
  LogQuota drawBeforeViewLog_{3};
};

}  // namespace lumabridge::renderer
