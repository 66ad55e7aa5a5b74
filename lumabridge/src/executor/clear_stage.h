/*
 * Declares the stage for clear commands, entered through ExecuteClear, which works on the targets,
 * settings and statistics it shares with the other stages.
 */
#pragma once

#include "lumabridge/src/executor/stage.h"

namespace lumabridge::renderer {

class ClearStage : Stage {
 public:
  explicit ClearStage(const Stage& shared) : Stage(shared) {}

  void ExecuteClear(const Command& command);

 private:
  void ClearColors(const Command& command);
  void ClearDepth(const Command& command);
  [[nodiscard]] HostTarget* OtherShadowMapCopy(const SurfaceDescription& surface, const HostTarget* cleared);
  [[nodiscard]] BlitRect ClearRect(const Command& command, const HostTarget& target) const;

  // Limits only the log line; both copies are cleared whether or not it is used up.
  LogQuota shadowPairLog_;
};

}  // namespace lumabridge::renderer
