#pragma once

#include <string_view>

#include "src/patches/run_state.h"

namespace sl2 {

// How long the game itself waits for a strum's frets, and allows a hammer-on after the hit window.
inline constexpr int kConsoleLeniencyMs = 60;

// In milliseconds.
struct HitWindowPreset {
  std::string_view name;
  float early;
  float late;
};

// The gameplay flags, as the first hook that ran found them.
struct GameplaySettings {
  [[nodiscard]] static const GameplaySettings& Get() { return RunState<GameplaySettings>(); }

  // Reads the flags and logs them.
  GameplaySettings();

  bool noStrumLimit;
  const HitWindowPreset* preset;  // none for the game's own window
  int sustainLeniencyMs;
  bool infiniteFrontEnd;
  bool antiGhosting;
  int strumLeniencyMs;
  int hopoLeniencyMs;
  bool overstrumKeepsSustain;
  bool chordHopos;
};

}  // namespace sl2
