/*
 * Declares the stage that handles a frame-end command, entered through ExecuteFrameEnd. Stage is a
 * private base, copied from the shared one, so callers cannot use this object as a Stage. The
 * presentation state and the command ring are held by reference and must outlive it.
 */
#pragma once

#include "lumabridge/src/capture/command_ring.h"
#include "lumabridge/src/executor/presentation.h"
#include "lumabridge/src/executor/report.h"
#include "lumabridge/src/executor/run_measures.h"
#include "lumabridge/src/executor/stage.h"

namespace lumabridge::renderer {

// The housekeeping after a frame's last command: flags that may change during play, unused textures, and the report.
class FrameEndStage : Stage {
 public:
  FrameEndStage(const Stage& shared, PresentationState& presentation, CommandRing& ring)
      : Stage(shared), presentation_(presentation), ring_(ring) {}

  void ExecuteFrameEnd(const Command& command);

 private:
  void FollowRecordDelayFlag();
  void FollowRecordThreadFlags();
  void FreeUnusedTextures(uint32_t frame);

  void LogReport(const Command& command);
  [[nodiscard]] Report TakeReport(const Command& command);
  void TakeResources(Report& report);
  void TakePasses(Report& report);
  void TakeUpscaling(Report& report);
  void TakeTimes(Report& report);
  void WarnOfLostDevice(const QueueStateInfo& queue);

  // References, so the stage works on the same state as the others that were given it, not on a
  // snapshot.
  PresentationState& presentation_;
  CommandRing& ring_;
  DrawWindow draws_;
  RunMeasures measures_;
  LogQuota recordThreadKeptOffLog_;
  LogQuota lostDeviceLog_;
};

}  // namespace lumabridge::renderer
