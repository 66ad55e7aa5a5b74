#pragma once

#include <span>
#include <string>

#include "launcher/settings/option_row.h"

// The rows of each category, in the active language.
namespace launcher {

// Every game option of a group: its switches, then its choices, each followed by the switches that depend on it.
void BuildChoiceRows(RowBuilder& rows, game::ToggleGroup group, bool indented = false);

void BuildHighwayRows(RowBuilder& rows);
void BuildGameplayRows(RowBuilder& rows);
void BuildStageRows(RowBuilder& rows);
void BuildSoundRows(RowBuilder& rows);
void BuildToolsRows(RowBuilder& rows);

void BuildDisplayRows(RowBuilder& rows);
// Also corrects, without saving, an upscaling quality or an internal resolution that the output no longer offers.
void BuildGraphicsRows(RowBuilder& rows);
void BuildEffectsRows(RowBuilder& rows);
// Offers the playback devices that are connected, as of at most two seconds ago.
void BuildAudioRows(RowBuilder& rows);
void BuildAudioRowsFor(RowBuilder& rows, std::span<const std::string> playbackDevices);
void BuildGameRows(RowBuilder& rows);

}  // namespace launcher
