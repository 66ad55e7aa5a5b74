/*
 * Ties the pages of both tabs to their texts, row builders and reset functions in one table. A
 * lookup narrows the table to the page's tab and to what is on offer, then searches that for the
 * page itself. The result is a copy that builds its rows on request from the settings passed in.
 * Builders such as BuildDisplayRows leave references to those settings in the rows' callbacks, so
 * the settings must outlive the rows.
 */
#include "launcher/settings/categories.h"

#include <algorithm>

#include "base/text.h"
#include "launcher/settings/category_rows.h"
#include "launcher/settings/resets.h"

namespace launcher {
namespace {

// The table holds a span of this array, not a copy, so the array needs static storage.
constexpr std::array kGameplayGroups = {game::ToggleGroup::Gameplay};
constexpr std::array kSoundGroups = {game::ToggleGroup::Sound};

// Tools names no groups because its debug keys row comes from outside the option tables, so it has
// something to show even when they don't.
constexpr SettingsCategory kCategories[] = {
    {Page::ModsHighway, Text::CategoryHighway, Text::CategoryHighwayHelp, BuildHighwayRows, ResetHighway,
     game::kHighwayGroups},
    {Page::ModsGameplay, Text::CategoryGameplay, Text::CategoryGameplayHelp, BuildGameplayRows, ResetGameplay,
     kGameplayGroups},
    {Page::ModsStage, Text::CategoryStage, Text::CategoryStageHelp, BuildStageRows, ResetStage, game::kStageGroups},
    {Page::ModsSound, Text::CategorySound, Text::CategorySoundHelp, BuildSoundRows, ResetSound, kSoundGroups},
    {Page::ModsTools, Text::CategoryTools, Text::CategoryToolsHelp, BuildToolsRows, ResetTools},
    {Page::ModsPacks, Text::CategoryPacks, Text::CategoryPacksHelp},

    {Page::SettingsDisplay, Text::CategoryDisplay, Text::CategoryDisplayHelp, BuildDisplayRows, ResetDisplay},
    {Page::SettingsGraphics, Text::CategoryGraphics, Text::CategoryGraphicsHelp, BuildGraphicsRows, ResetGraphics},
    {Page::SettingsEffects, Text::CategoryEffects, Text::CategoryEffectsHelp, BuildEffectsRows, ResetEffects},
    {Page::SettingsAudio, Text::CategoryAudio, Text::CategoryAudioHelp, BuildAudioRows, ResetAudio},
    {Page::SettingsGame, Text::CategoryGame, Text::CategoryGameHelp, BuildGameRows, ResetGame},
    {Page::SettingsUpdates, Text::CategoryUpdates, Text::CategoryUpdatesHelp},
};

bool IsOffered(const SettingsCategory& category) {
  return category.onlyGroups.empty() || game::AnyGameOptions(category.onlyGroups);
}

}  // namespace

std::vector<OptionRow> SettingsCategory::Rows(LauncherSettings& settings) const {
  RowBuilder rows(settings);
  // Without a builder the result is an empty list.
  if (buildRows != nullptr) buildRows(rows);
  return rows.Take();
}

std::string SettingsCategory::ResetLabel() const {
  // The title must not translate to an empty text, since front() needs a first character.
  std::string name = Tr(title);
  // German nouns keep their capital within a sentence.
  if (ActiveLanguage() != Language::German) name.front() = base::AsciiLower(name.front());
  return Format(Text::ResetCategory, name);
}

std::vector<SettingsCategory> OfferedCategories(Page page) {
  std::vector<SettingsCategory> offered;
  std::ranges::copy_if(kCategories, std::back_inserter(offered), [&](const SettingsCategory& category) {
    return IsModsPage(category.page) == IsModsPage(page) && IsOffered(category);
  });
  return offered;
}

SettingsCategory ShownCategory(Page page) {
  const std::vector<SettingsCategory> offered = OfferedCategories(page);
  const auto found = std::ranges::find(offered, page, &SettingsCategory::page);
  // front() needs an entry: Tools, Packs and the Settings pages name no groups, so neither tab's
  // list can be empty.
  return found == offered.end() ? offered.front() : *found;
}

}  // namespace launcher
