#pragma once

#include <optional>
#include <string>

#include "launcher/content/extraction_state.h"

namespace launcher {

enum class FirstRunStep { Welcome, IsoFile, Installation, Ready };
enum class IsoState { Waiting, Checking, Valid, Rejected };
enum class ProfileDialogMode { None, Create, KeepWhichSaves };
enum class ProfileSection { Summary, Games };

// What kind of row holds the focus on the DLC and Packs pages.
enum class DlcFocus { None, Group, Package, InstalledCopy };
enum class ModPackFocus { None, Pack, Preparation };
// What A does to the focused achievement.
enum class SecretHint { None, Reveal, HideAgain };

// What the header, the footer and the Play page show of the features. App::Facts gathers it, so the page frame knows
// none of their records.
struct FrameFacts {
  struct LastPlay {
    std::string date;
    std::string totalTime;
  };
  struct AchievementCount {
    int unlocked = 0;
    int total = 0;
  };

  IsoState iso = IsoState::Waiting;
  ExtractionState extraction = ExtractionState::Idle;

  DlcFocus dlcFocus = DlcFocus::None;
  bool dlcGroupAllOn = false;
  bool dlcRemovalAsked = false;
  ModPackFocus modPackFocus = ModPackFocus::None;
  SecretHint secretHint = SecretHint::None;
  bool microphoneShown = false;

  bool creatingFirstProfile = false;  // the create dialog has no Cancel
  bool editingNewProfile = false;

  std::optional<LastPlay> lastPlay;
  std::optional<AchievementCount> achievements;  // once a list that is not empty has been read

  bool updateCheckFinished = false;
  std::optional<std::string> offeredVersion;
};

}  // namespace launcher
