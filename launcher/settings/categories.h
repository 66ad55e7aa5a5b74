#pragma once

#include <vector>

#include "launcher/settings/option_row.h"
#include "launcher/shell/page.h"

namespace launcher {

// One page of the Mods tab or of the Settings tab.
struct SettingsCategory {
  Page page;
  Text title;
  Text description;
  // Both null for a category that another feature draws.
  void (*buildRows)(RowBuilder&) = nullptr;
  void (*reset)(LauncherSettings&) = nullptr;
  // When it has these, the category is offered only if one of them holds a game option.
  std::span<const game::ToggleGroup> onlyGroups = {};

  [[nodiscard]] std::vector<OptionRow> Rows(LauncherSettings& settings) const;
  // "Reset display"
  [[nodiscard]] std::string ResetLabel() const;
};

// The categories on offer in the tab that a page belongs to, from top to bottom.
[[nodiscard]] std::vector<SettingsCategory> OfferedCategories(Page page);
// The page's own category, or the first of its tab when that one is not on offer.
[[nodiscard]] SettingsCategory ShownCategory(Page page);

}  // namespace launcher
