/*
 * Works out which choice a row shows and passes a new one on through on_choose. RowBuilder makes
 * the rows, the Bind functions give them choices and a callback, and Step uses both. AfterChoosing
 * wraps the callback already there, so it must follow the binding, which would replace it.
 */
#include "launcher/settings/option_row.h"

#include <algorithm>
#include <utility>

namespace launcher {

// With no choices the inner limit is -1, which the outer max turns into 0, so SelectedChoice
// checks for an empty list before it indexes.
int OptionRow::SelectedIndex() const { return std::max(std::min(selected, static_cast<int>(choices.size()) - 1), 0); }

const RowChoice& OptionRow::SelectedChoice() const {
  static const RowChoice kNone;
  return choices.empty() ? kNone : choices[SelectedIndex()];
}

const std::string& OptionRow::ValueText() const { return disabled ? disabled_value : SelectedChoice().label; }

const std::string& OptionRow::CurrentHelp() const {
  return SelectedChoice().help.empty() ? help : SelectedChoice().help;
}

void OptionRow::Disable(std::string value) {
  disabled = true;
  disabled_value = std::move(value);
}

bool OptionRow::Step(int direction) {
  if (!Changeable()) return false;
  const int count = static_cast<int>(choices.size());
  // Adding count keeps the sum from going negative: from index 0 of 3, a step of -1 gives (0 - 1 +
  // 3) % 3 = 2, the last choice.
  selected = (SelectedIndex() + direction + count) % count;
  on_choose(selected);
  return true;
}

void BindDevices(OptionRow& row, std::string& setting, std::vector<Offer<std::string>> offers) {
  if (std::ranges::count(offers, setting, &Offer<std::string>::value) == 0) {
    offers.push_back({setting, {Format(Text::OutputDeviceNotConnected, setting)}});
  }
  BindChoices(row, setting, offers);
}

void AfterChoosing(OptionRow& row, std::function<void()> action) {
  row.on_choose = [choose = std::move(row.on_choose), action = std::move(action)](int index) {
    choose(index);
    action();
  };
}

OptionRow& RowBuilder::Add(std::string_view key, std::string label, std::string help, std::string details) {
  OptionRow& row = rows_.emplace_back();
  row.key = key;
  row.label = std::move(label);
  row.help = std::move(help);
  row.details = std::move(details);
  row.heading = std::exchange(pendingHeading_, {});
  return row;
}

}  // namespace launcher
