#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "launcher/settings/settings.h"

namespace launcher {
namespace ui {
enum class Icon;
}

struct RowChoice {
  std::string label;
  std::string help = {};  // shown in place of the row's while this is the choice
  std::string tag = {};   // a chip beside the value
  bool plain_tag = true;  // grey, and not highlighted
};

// One row of the Settings and Mods pages. Rows are built from the settings in every frame and live no longer.
struct OptionRow {
  static constexpr int kSwitchOn = 0, kSwitchOff = 1;

  std::string key;  // the row's identity for the focus
  std::string label;
  std::string help;     // one line, under the label
  std::string details;  // for "More info", which otherwise shows the help
  std::vector<std::string> info_lines;

  std::vector<RowChoice> choices;
  int selected = 0;
  bool is_switch = false;
  bool disabled = false;
  std::string disabled_value;

  std::string heading;  // of the section that begins with this row
  std::string note;     // in a box under the row
  bool indented = false;
  ui::Icon icon{};  // left of the value

  std::function<void(int index)> on_choose;
  std::function<void()> on_activate;  // makes the row an action, which a press runs

  [[nodiscard]] bool Changeable() const { return choices.size() >= 2 && !disabled; }
  // `selected`, within the choices.
  [[nodiscard]] int SelectedIndex() const;
  // An empty one when the row has no choices.
  [[nodiscard]] const RowChoice& SelectedChoice() const;
  [[nodiscard]] const std::string& ValueText() const;
  [[nodiscard]] const std::string& CurrentHelp() const;

  // Locks the row, which then shows this value.
  void Disable(std::string value);
  // Moves through the choices, around their ends, and applies the new one. False when the row cannot be changed.
  bool Step(int direction);
};

// A choice, with the value that it stores.
template <typename Value>
struct Offer {
  Value value;
  RowChoice choice;
};

// Makes the row a choice between values of a setting. It shows the last one equal to the setting, or else the first.
template <typename Value>
void BindChoices(OptionRow& row, Value& setting, const std::vector<Offer<std::type_identity_t<Value>>>& offers) {
  std::vector<Value> values;
  for (const auto& offer : offers) {
    if (offer.value == setting) row.selected = static_cast<int>(values.size());
    values.push_back(offer.value);
    row.choices.push_back(offer.choice);
  }
  row.on_choose = [&setting, values = std::move(values)](int index) { setting = values.at(index); };
}

// The same for a choice of device: a stored one that is not among the offers stays chosen, as "not connected".
void BindDevices(OptionRow& row, std::string& setting, std::vector<Offer<std::string>> offers);

// Makes the row a switch.
template <typename Value>
void BindSwitch(OptionRow& row, Value& setting, Value on, Value off) {
  row.is_switch = true;
  BindChoices(row, setting, {{on, {Tr(Text::On)}}, {off, {Tr(Text::Off)}}});
}
inline void BindSwitch(OptionRow& row, bool& setting) { BindSwitch(row, setting, true, false); }

// Adds to what happens when a choice is made.
void AfterChoosing(OptionRow& row, std::function<void()> action);

// Collects a category's rows.
class RowBuilder {
 public:
  explicit RowBuilder(LauncherSettings& shownSettings) : settings(shownSettings) {}

  // The next row begins a section. A heading that gets no row is dropped.
  void Heading(Text heading) { pendingHeading_ = Tr(heading); }

  // The reference lasts until the next row is added.
  OptionRow& Add(std::string_view key, std::string label, std::string help = {}, std::string details = {});

  [[nodiscard]] std::vector<OptionRow> Take() { return std::move(rows_); }

  LauncherSettings& settings;

 private:
  std::vector<OptionRow> rows_;
  std::string pendingHeading_;
};

}  // namespace launcher
