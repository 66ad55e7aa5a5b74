#pragma once

#include <array>

#include "launcher/texts/option_count.h"
#include "launcher/texts/texts.h"

namespace launcher {

struct OptionWording {
  const char* label;
  const char* help;     // one line
  const char* details;  // for "More info"
  // The names of a choice's first values. A value without one is shown as its number and unit.
  std::array<const char*, 6> values = {};
};

// The texts that are this game's own, where those of Text are shared with the sibling games' launchers.
struct OptionTextTable {
  std::array<OptionWording, game::kToggleCount> toggles;  // in the order of game::kToggles
  std::array<OptionWording, game::kChoiceCount> choices;  // in the order of game::kChoices
  const char* dlcSongsNote;
  const char* strumOnFret;
  const char* strumOnFretHelp;
  const char* guitar;
  const char* vocals;
};

// English for a number that is no language.
[[nodiscard]] const OptionTextTable& GameOptionTexts(Language language = ActiveLanguage());

}  // namespace launcher
