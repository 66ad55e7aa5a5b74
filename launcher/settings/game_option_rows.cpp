/*
 * Turns the tables of game options into rows, and adds the debug keys and language rows that stand
 * outside them. BuildChoiceRows picks the options of a group and hands their table indexes to
 * BuildToggleRow and BuildChoiceRow. That one index finds the option, its wording and its stored
 * setting, so all three must keep the same order. An option whose need is unmet is still listed,
 * but disabled, with the reason as its help.
 */
#include "launcher/settings/category_rows.h"
#include "launcher/settings/key_names.h"
#include "launcher/texts/option_texts.h"

namespace launcher {
namespace {

using game::kChoices;
using game::kToggles;
using game::ToggleGroup;

// Prefers the translated name and falls back to the raw value with its unit: index 4 of the
// highway scale, without a name, reads "100 %".
std::string ValueLabel(std::size_t choice, std::size_t value) {
  const auto& names = GameOptionTexts().choices[choice].values;
  if (value < names.size() && names[value] != nullptr) return names[value];
  return std::string(kChoices[choice].choices[value]).append(kChoices[choice].unit);
}

// Why an option has no effect as things stand; nothing when what it needs is met.
std::optional<std::string> UnmetNeed(const LauncherSettings& settings, std::string_view needs) {
  // An empty need matches no key in either table and so counts as met.
  if (const auto toggle = game::GameToggleRow(needs); toggle && !settings.game_toggles[*toggle]) {
    return Format(Text::NeedsOption, GameOptionTexts().toggles[*toggle].label);
  }
  if (const auto choice = game::GameOptionRow(needs)) {
    const int defaultIndex = kChoices[*choice].DefaultIndex();
    // A needed choice counts as met once it leaves its default: sl2_highway_keep_speed is
    // unavailable at a perspective of 100 and available at 125. Clamping makes a stored index that
    // is out of range count as the value its row shows.
    if (kChoices[*choice].Clamp(settings.game_choices[*choice]) == defaultIndex) {
      return Format(Text::OnlyWhenNot, GameOptionTexts().choices[*choice].label, ValueLabel(*choice, defaultIndex));
    }
  }
  return std::nullopt;
}

// Reaches only the switches that name this key directly. Choices that need it keep their stored
// value.
void SwitchOffDependants(LauncherSettings& settings, std::string_view key) {
  for (std::size_t i = 0; i < kToggles.size(); ++i) {
    if (kToggles[i].needs == key) settings.game_toggles[i] = false;
  }
}

void BuildToggleRow(RowBuilder& rows, std::size_t index, bool indented) {
  LauncherSettings& settings = rows.settings;
  const game::Toggle& toggle = kToggles[index];
  const OptionWording& wording = GameOptionTexts().toggles[index];

  OptionRow& row = rows.Add(toggle.key, wording.label, wording.help, wording.details);
  row.indented = indented || !toggle.needs.empty();
  BindSwitch(row, settings.game_toggles[index]);
  // The handler reads the setting back, so it relies on the switch having been written first.
  AfterChoosing(row, [&settings, index] {
    if (!settings.game_toggles[index]) SwitchOffDependants(settings, kToggles[index].key);
  });
  if (auto reason = UnmetNeed(settings, toggle.needs)) {
    // Shows Off whatever is stored; the setting itself is not touched.
    row.Disable(Tr(Text::Off));
    row.help = std::move(*reason);
  }
}

void BuildChoiceRow(RowBuilder& rows, std::size_t index, bool indented) {
  int& setting = rows.settings.game_choices[index];
  const game::Choice& choice = kChoices[index];
  const OptionWording& wording = GameOptionTexts().choices[index];

  OptionRow& row = rows.Add(choice.key, wording.label, wording.help, wording.details);
  row.indented = indented || !choice.needs.empty();
  for (std::size_t value = 0; value < choice.choices.size(); ++value) row.choices.push_back({ValueLabel(index, value)});
  // Clamped for display only: an index out of range stays in the settings until the player
  // chooses.
  row.selected = choice.Clamp(setting);
  row.on_choose = [&setting](int chosen) { setting = chosen; };
  if (auto reason = UnmetNeed(rows.settings, choice.needs)) {
    // Needs the choices and the selection filled in above, as it goes on showing the selected
    // value.
    row.Disable(row.SelectedChoice().label);
    row.help = std::move(*reason);
  }
}

void BuildDebugKeysRow(RowBuilder& rows) {
  OptionRow& row = rows.Add("debug_hotkeys", Tr(Text::DebugKeys), Tr(Text::DebugKeysHelp), Tr(Text::DebugKeysInfo));
  BindSwitch(row, rows.settings.debug_hotkeys);
  // With the keys switched off, a clash with the controls doesn't matter and the general help
  // stays.
  if (!rows.settings.debug_hotkeys) return;
  const std::string taken = DebugKeysOnControls(rows.settings);
  if (!taken.empty()) row.help = Format(Text::DebugKeysTaken, taken);
}

void BuildLanguageRow(RowBuilder& rows) {
  using enum Language;
  // Automatic names the language it currently stands for, taken from Windows.
  std::vector<Offer<Language>> offers = {{Automatic, {Format(Text::AutomaticWith, LanguageName(WindowsUiLanguage()))}}};
  // By their own names, alphabetically.
  for (const Language language : {German, English, Spanish, French, Italian}) {
    offers.push_back({language, {LanguageName(language)}});
  }
  OptionRow& row = rows.Add("launcher_language", Tr(Text::LauncherLanguage), Tr(Text::LauncherLanguageHelp),
                            Tr(Text::LauncherLanguageInfo));
  BindChoices(row, rows.settings.launcher_language, offers);
}

}  // namespace

void BuildChoiceRows(RowBuilder& rows, ToggleGroup group, bool indented) {
  for (std::size_t toggle = 0; toggle < kToggles.size(); ++toggle) {
    // A switch that needs a choice is held back here and added below that choice; otherwise it
    // would appear twice.
    const bool followsAChoice = game::GameOptionRow(kToggles[toggle].needs).has_value();
    if (kToggles[toggle].group == group && !followsAChoice) BuildToggleRow(rows, toggle, indented);
  }
  for (std::size_t choice = 0; choice < kChoices.size(); ++choice) {
    if (kChoices[choice].group != group) continue;
    BuildChoiceRow(rows, choice, indented);
    for (std::size_t toggle = 0; toggle < kToggles.size(); ++toggle) {
      // The group isn't compared, so a dependent switch follows its choice even when its own group
      // differs.
      if (kToggles[toggle].needs == kChoices[choice].key) BuildToggleRow(rows, toggle, true);
    }
  }
}

void BuildHighwayRows(RowBuilder& rows) {
  rows.Heading(Text::SectionShape);
  BuildChoiceRows(rows, ToggleGroup::HighwayShape);
  rows.Heading(Text::SectionLook);
  BuildChoiceRows(rows, ToggleGroup::HighwayLook);
}

void BuildGameplayRows(RowBuilder& rows) { BuildChoiceRows(rows, ToggleGroup::Gameplay); }

void BuildStageRows(RowBuilder& rows) { BuildChoiceRows(rows, ToggleGroup::Stage); }

void BuildSoundRows(RowBuilder& rows) { BuildChoiceRows(rows, ToggleGroup::Sound); }

void BuildToolsRows(RowBuilder& rows) {
  BuildChoiceRows(rows, ToggleGroup::Tools);
  BuildDebugKeysRow(rows);
}

// The depth of field strength comes after all the switches, not directly below the one it needs,
// because choices are listed second.
void BuildEffectsRows(RowBuilder& rows) { BuildChoiceRows(rows, ToggleGroup::Effects); }

void BuildGameRows(RowBuilder& rows) {
  rows.Heading(Text::SectionLanguage);
  BuildLanguageRow(rows);
  rows.Heading(Text::SectionStartingGame);
  BuildChoiceRows(rows, ToggleGroup::GameStart);
  rows.Heading(Text::SectionOther);
  BuildChoiceRows(rows, ToggleGroup::GameOther);
}

}  // namespace launcher
