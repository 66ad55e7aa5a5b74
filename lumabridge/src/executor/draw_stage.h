#pragma once

#include <rex/graphics/registers.h>

#include <array>
#include <bitset>

#include "lumabridge/src/draw/draw_request.h"
#include "lumabridge/src/executor/stage.h"

namespace lumabridge::renderer {

// Everything around a draw: its targets, what the draw path is to do with it, and where it leaves the main 3D view.
class DrawStage : Stage {
 public:
  DrawStage(const Stage& shared, const rex::graphics::RegisterFile& registers) : Stage(shared), registers_(registers) {}

  void ExecuteDraw(const Command& command);

  // Before the draw path's work. The request points into the command and into this stage, until the next call.
  [[nodiscard]] DrawRequest Prepare(const Command& command);
  // After it.
  void Finish(const Command& command, const DrawRequest& request, const DrawResult& result);

 private:
  [[nodiscard]] DrawTargets SelectTargets(const Command& command);
  void MarkDrawPass(const Command& command, const HostTarget* mainTarget);
  void DecideWaiting(HostTarget* mainTarget, DrawRequest& request) const;
  void DecideViewFeatures(const Command& command, DrawRequest& request);
  [[nodiscard]] std::span<const Copy> GatherCopies(const Command& command);

  void NoteJitterAfterView(const DrawResult& result);
  void NoteResolveRead(const DrawTargets& targets, uint32_t resolveId);
  void FollowView(const Command& command, const DrawTargets& targets, const DrawResult& result);
  void NoteDrawBeforeView(const DrawResult& result);
  void RecordViewTargets(const Command& command, const DrawTargets& targets);

  [[nodiscard]] bool InViewWithFeatures() const;
  [[nodiscard]] bool HasOutputSize(const HostTarget* target) const;
  [[nodiscard]] rex::graphics::reg::DrawInitiator Initiator() const;

  const rex::graphics::RegisterFile& registers_;
  std::array<Copy, std::tuple_size_v<decltype(Command::copies)>> copies_;
  std::bitset<64> jitterLoggedPrimitives_;
  LogQuota drawBeforeViewLog_{3};
};

}  // namespace lumabridge::renderer
