#pragma once

#include <rex/graphics/registers.h>

#include "lumabridge/src/capture/command_ring.h"
#include "lumabridge/src/executor/clear_stage.h"
#include "lumabridge/src/executor/draw_stage.h"
#include "lumabridge/src/executor/frame_end_stage.h"
#include "lumabridge/src/executor/present_stage.h"
#include "lumabridge/src/executor/read_back_stage.h"
#include "lumabridge/src/executor/resolve_stage.h"
#include "lumabridge/src/executor/upload_ahead.h"

namespace lumabridge::renderer {

// Carries out the game's commands, in order: it keeps the register file up to date and hands each command to the stage
// for its kind. For the ring's consumer, but for OnSwapCount. All that it is given must outlive it.
class Executor {
 public:
  Executor(const Settings& settings, Host& host, CommandRing& ring, Display display);

  void ExecuteCommand(const Command& command);

  // With frames shown at the game's swaps (D86): no command may come to show one that is due.
  void OnRingIdle();
  // On the command processor's thread.
  void OnSwapCount(uint64_t executedSwaps);

 private:
  void Dispatch(const Command& command);
  void ExecuteQuery(const Command& command);

  Host& host_;
  CommandRing& ring_;

  rex::graphics::RegisterFile registers_;
  ViewState view_;
  PresentationState presentation_;
  Statistics statistics_;
  Targets targets_;
  const Stage shared_;

  UploadAhead uploadAhead_{host_, ring_, registers_};
  DrawStage draws_{shared_, registers_};
  ClearStage clears_{shared_};
  ResolveStage resolves_{shared_, presentation_.hudLessScene};
  ReadBackStage readBacks_{shared_};
  FrameEndStage frameEnds_;
  PresentStage presents_;

  uint32_t commandsWhileFramesWait_ = 0;
};

}  // namespace lumabridge::renderer
