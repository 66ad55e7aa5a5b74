#pragma once

#include <optional>
#include <string>

#include "base/task.h"
#include "launcher/mods/mod_packs.h"
#include "launcher/mods/pack_addition.h"
#include "launcher/mods/preparation.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/frame_facts.h"

namespace launcher {

// The App's state of the mod packs.
struct Mods {
  base::Task<ModPacks> modPacksTask;
  std::optional<ModPacks> modPacks;  // the last reading taken
  bool modPacksScanAsked = false;
  bool modPacksScanAgain = false;  // asked for while one ran

  base::Task<ModPackAdd> modPackAddTask;
  std::string modPackAddPath;  // of the addition that runs or ran last
  ChosenPathSlot modPackChosenPath;

  ModPackPreparation modPackPreparation;
  bool awaitingPreparation = false;                  // from its start until its end has been dealt with
  std::optional<ModPackPreparationStatus> prepared;  // switched on once the folder has been read again

  std::string modPacksMessage;
  bool modPacksMessageIsError = false;
  ModPackFocus modPacksFocus = ModPackFocus::None;

  // The held list is about to be replaced, so nothing may be done with it.
  [[nodiscard]] bool ListInFlux() const { return modPacksTask.Running() || modPackAddTask.Running(); }
  [[nodiscard]] bool Preparing() const { return modPackPreparation.Status().Running(); }
  [[nodiscard]] bool Busy() const { return ListInFlux() || awaitingPreparation; }

  void Say(std::string message, bool isError = false) {
    modPacksMessage = std::move(message);
    modPacksMessageIsError = isError;
  }
  void SayError(std::string message) { Say(std::move(message), true); }
};

}  // namespace launcher
