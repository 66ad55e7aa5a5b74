/*
 * Turns the gameplay flags into one checked set of values that the hooks read through
 * GameplaySettings::Get. The constructor limits the leniencies, resolves the hit window's name to
 * a preset and logs the result. Since the hooks share the values that the first of them found, a
 * flag changed later in the run has no effect on them.
 */
#include "src/patches/gameplay_settings.h"

#include <rex/logging.h>

#include <algorithm>

#include "src/flags.h"

namespace sl2 {

REX_DEFINE_FLAG(bool, sl2_no_strum_limit, false, kFlagCategory,
                "No strum limit: the guitar's strums are all taken (the console drops a strum within 52 ms of the last "
                "one); false = as on the console");
REX_DEFINE_FLAG(std::string, sl2_hit_window, "original", kFlagCategory,
                "The hit window for guitar, bass and drums: original (100 ms early, 100 late), anf (116 / 100), yarg "
                "(70 / 70) or wide (130 / 130)");
REX_DEFINE_FLAG(int32_t, sl2_sustain_leniency_ms, 0, kFlagCategory,
                "Sustain drop leniency in milliseconds (0-200 by 5 in the launcher): a sustained note's fret let go is "
                "still held for that long, so letting go a moment early or lifting a fret for an instant does not drop "
                "the sustain; 0 = as on the console");
REX_DEFINE_FLAG(bool, sl2_infinite_front_end, false, kFlagCategory,
                "HOPOs fretted before they reach the hit window count as they enter it (a miss clears it); false = as "
                "on the console");
REX_DEFINE_FLAG(bool, sl2_anti_ghosting, true, kFlagCategory,
                "A wrong fret pressed while a HOPO is in the hit window locks its hammer-on (it must be strummed), as "
                "on the console; false = never locked");
REX_DEFINE_FLAG(int32_t, sl2_strum_leniency_ms, kConsoleLeniencyMs, kFlagCategory,
                "How long a strum with the wrong frets inside a note's window waits for the right ones, in "
                "milliseconds (60 = as on the console)");
REX_DEFINE_FLAG(int32_t, sl2_hopo_leniency_ms, kConsoleLeniencyMs, kFlagCategory,
                "How long after the hit window a HOPO can still be hammered, in milliseconds (60 = as on the console)");
REX_DEFINE_FLAG(bool, sl2_overstrum_keeps_sustain, false, kFlagCategory,
                "An overstrum while a sustain is held does not end it (guitar and bass); false = it ends, as on the "
                "console");
REX_DEFINE_FLAG(bool, sl2_chord_hopos, false, kFlagCategory,
                "HOPOs on chords (the developers' chord_hopos): any note close enough to the previous one whose frets "
                "differ from it is a HOPO; false = single notes only, as on the console");

namespace {

constexpr int kLongestLeniencyMs = 500;

// Used only for the log line. It is kept out of the presets so that "original" finds none and the
// hooks leave the game's own window alone.
constexpr HitWindowPreset kGamesOwnWindow = {"original", 100, 100};
// Each entry holds the name, then the early and the late side. With anf, a press 110 ms before the
// note counts, as 110 is within 116, but one 105 ms after it does not, as the late side ends at
// 100.
constexpr HitWindowPreset kPresets[] = {{"anf", 116, 100}, {"yarg", 70, 70}, {"wide", 130, 130}};

// An unknown name gives null just as "original" does. The pointer refers to a constant table, so
// it stays valid for the whole run.
const HitWindowPreset* FindPreset(std::string_view name) {
  const auto* preset = std::ranges::find(kPresets, name, &HitWindowPreset::name);
  return preset == std::end(kPresets) ? nullptr : preset;
}

// A value of -5 becomes 0 and 800 becomes 500. Zero turns the sustain leniency off, but for strums
// and HOPOs it is a real value that replaces the game's 60 ms.
int Leniency(int milliseconds) { return std::clamp(milliseconds, 0, kLongestLeniencyMs); }

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

GameplaySettings::GameplaySettings()
    : noStrumLimit(REX_FLAG(sl2_no_strum_limit)),
      preset(FindPreset(REX_FLAG(sl2_hit_window))),
      sustainLeniencyMs(Leniency(REX_FLAG(sl2_sustain_leniency_ms))),
      infiniteFrontEnd(REX_FLAG(sl2_infinite_front_end)),
      antiGhosting(REX_FLAG(sl2_anti_ghosting)),
      strumLeniencyMs(Leniency(REX_FLAG(sl2_strum_leniency_ms))),
      hopoLeniencyMs(Leniency(REX_FLAG(sl2_hopo_leniency_ms))),
      overstrumKeepsSustain(REX_FLAG(sl2_overstrum_keeps_sustain)),
      chordHopos(REX_FLAG(sl2_chord_hopos)) {
  // The fallback serves the message alone; preset itself stays null, which is what the hooks test.
  const HitWindowPreset& window = preset ? *preset : kGamesOwnWindow;
  rex::LogInfo(
      "[gameplay] strum limit {}; hit window {} ({} ms early, {} late); sustain leniency {} ms; infinite front-end {}; "
      "hammer-on lock {}; strum leniency {} ms; HOPO leniency {} ms; overstrum keeps the sustain {}; chord HOPOs {}",
      noStrumLimit ? "off" : "52 ms (console)", window.name, window.early, window.late, sustainLeniencyMs,
      OnOff(infiniteFrontEnd), OnOff(antiGhosting), strumLeniencyMs, hopoLeniencyMs,
      overstrumKeepsSustain ? "yes" : "no", OnOff(chordHopos));
}

}  // namespace sl2
