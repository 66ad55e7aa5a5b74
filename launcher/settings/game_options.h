#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "launcher/texts/option_count.h"

// The game's own "sl2_" options that the Settings and Mods pages offer. The order of the two tables is that of the
// options file, of the values in LauncherSettings and of the wording in GameOptionTexts.
namespace launcher::game {

// One section of one category of the pages.
enum class ToggleGroup {
  GameOther,
  Effects,
  GameStart,
  Display,
  Graphics,
  Sound,
  Tools,
  HighwayShape,
  Stage,
  HighwayLook,
  HighwayOther,
  StageOther,
  Gameplay,
};

// The groups of the categories that have several.
inline constexpr std::array kHighwayGroups = {ToggleGroup::HighwayShape, ToggleGroup::HighwayLook,
                                              ToggleGroup::HighwayOther};
inline constexpr std::array kStageGroups = {ToggleGroup::Stage, ToggleGroup::StageOther};
inline constexpr std::array kGameGroups = {ToggleGroup::GameStart, ToggleGroup::GameOther};

struct Toggle {
  std::string_view key;
  bool defaultValue;
  ToggleGroup group;
  std::string_view needs = {};  // the key of a toggle that must be on, or of a choice that must be off its default
};

struct Choice {
  std::string_view key;
  std::span<const std::string_view> choices;
  std::string_view defaultValue;
  ToggleGroup group;
  std::string_view unit = {};   // follows a number on the page; a choice between words has none
  std::string_view needs = {};  // the key of a toggle that must be on

  [[nodiscard]] bool HasWords() const { return unit.empty(); }
  [[nodiscard]] int DefaultIndex() const;
  // A stored index brought within the list.
  [[nodiscard]] int Clamp(int index) const;
};

extern const std::array<Toggle, kToggleCount> kToggles;
extern const std::array<Choice, kChoiceCount> kChoices;

[[nodiscard]] std::array<bool, kToggleCount> DefaultToggles();
[[nodiscard]] std::array<int, kChoiceCount> DefaultChoices();

// The row of a key in kToggles.
[[nodiscard]] std::optional<std::size_t> GameToggleRow(std::string_view key);
// The row of a key in kChoices.
[[nodiscard]] std::optional<std::size_t> GameOptionRow(std::string_view key);

[[nodiscard]] bool InGroups(ToggleGroup group, std::span<const ToggleGroup> groups);
[[nodiscard]] bool AnyGameOptions(std::span<const ToggleGroup> groups);

}  // namespace launcher::game
