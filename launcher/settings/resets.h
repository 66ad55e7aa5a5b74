#pragma once

#include "launcher/settings/settings.h"

// Each puts the options of one category back to their defaults.
namespace launcher {

void ResetHighway(LauncherSettings& settings);
void ResetGameplay(LauncherSettings& settings);
void ResetStage(LauncherSettings& settings);
void ResetSound(LauncherSettings& settings);
void ResetTools(LauncherSettings& settings);
void ResetDisplay(LauncherSettings& settings);
void ResetGraphics(LauncherSettings& settings);
void ResetEffects(LauncherSettings& settings);
void ResetAudio(LauncherSettings& settings);
void ResetGame(LauncherSettings& settings);

}  // namespace launcher
