#pragma once

#include "base/task.h"
#include "launcher/content/extraction.h"
#include "launcher/content/iso_check.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/frame_facts.h"

namespace launcher {

// The set-up that installs the game from a disc image. The step it is on is App::firstRunStep.
struct FirstRun {
  bool focusWanted = true;  // by the next primary button that is drawn

  ChosenPathSlot chosenPath;
  std::string checkingName;
  base::Task<IsoCheck> isoTask;
  std::optional<IsoCheck> isoResult;
  std::string spaceRefusal;

  ExtractionJob extraction;
  SpeedMeter speed;

  [[nodiscard]] IsoState Iso() const;
  [[nodiscard]] bool Busy() const;
};

}  // namespace launcher
