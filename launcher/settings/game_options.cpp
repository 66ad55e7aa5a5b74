/*
 * Holds the tables of the game's options and answers questions about them by key, index or group.
 * A row's position is its identity: settings store switches and choices in arrays of the same
 * order, and a choice's setting is in turn an index into its list of values. Options refer to one
 * another by key, which the lookups turn back into a position. The default functions produce
 * arrays in that same order.
 */
#include "launcher/settings/game_options.h"

#include <algorithm>

namespace launcher::game {
namespace {

using enum ToggleGroup;

// Values are the option's texts without a unit. Moving or inserting one changes what an index
// already held in the settings means.
constexpr std::string_view kHighwayScales[] = {"80", "85", "90", "95", "100", "105", "110", "115", "120"};
constexpr std::string_view kHighwayLengths[] = {"100", "125", "150", "170"};
constexpr std::string_view kHighwayPerspectives[] = {"25", "50", "75", "100", "125", "150"};
constexpr std::string_view kGuitarEffects[] = {"switch", "wah", "flanger", "echo", "chorus", "none"};
constexpr std::string_view kHitWindows[] = {"original", "anf", "yarg", "wide"};
// Steps of 5 from 0 to 200, so an index is the value divided by five: "60" is index 12.
constexpr std::string_view kSustainLeniencies[] = {
    "0",   "5",   "10",  "15",  "20",  "25",  "30",  "35",  "40",  "45",  "50",  "55",  "60",  "65",
    "70",  "75",  "80",  "85",  "90",  "95",  "100", "105", "110", "115", "120", "125", "130", "135",
    "140", "145", "150", "155", "160", "165", "170", "175", "180", "185", "190", "195", "200"};
// Shared by the strum and hopo options, so a change here affects both.
constexpr std::string_view kLeniencies[] = {"0", "30", "60", "90", "120"};
constexpr std::string_view kAutoplayModes[] = {"none", "others", "all"};
constexpr std::string_view kBlurStrengths[] = {"100", "75", "50", "25"};

// Gives the position of the first row with this key, or nothing when there is none.
template <typename Option, std::size_t Count>
std::optional<std::size_t> RowOf(const std::array<Option, Count>& table, std::string_view key) {
  const auto found = std::ranges::find(table, key, &Option::key);
  if (found == table.end()) return std::nullopt;
  return found - table.begin();
}

}  // namespace

// Key, default, group and, optionally, the key of the option it needs. The wordings are found by
// position, so a row that moves must move there too.
constexpr std::array<Toggle, kToggleCount> kToggles = {{
    {"sl2_fx_bloom", true, Effects},
    {"sl2_fx_depth_of_field", true, Effects},
    {"sl2_fx_color", true, Effects},
    {"sl2_fx_grain", true, Effects},
    {"sl2_fx_trails", true, Effects},
    {"sl2_fx_low_fps", false, Effects},
    {"sl2_menu_bars", true, GameOther},
    {"sl2_guitar_fx_dpad", true, Sound},
    {"sl2_mic_monitor", true, Sound},
    {"sl2_highway_keep_speed", false, HighwayShape, "sl2_highway_perspective"},
    {"sl2_no_strum_limit", false, Gameplay},
    {"sl2_infinite_front_end", false, Gameplay},
    {"sl2_anti_ghosting", true, Gameplay},
    {"sl2_overstrum_keeps_sustain", false, Gameplay},
    {"sl2_chord_hopos", false, Gameplay},
    {"sl2_skip_intro", false, GameStart},
}};

// Each default must be spelled exactly as in its list. The unit starts with a space because it is
// appended directly to the value.
constexpr std::array<Choice, kChoiceCount> kChoices = {{
    {"sl2_highway_scale", kHighwayScales, "100", HighwayShape, " %"},
    {"sl2_highway_length", kHighwayLengths, "100", HighwayShape, " %"},
    {"sl2_highway_perspective", kHighwayPerspectives, "100", HighwayShape, " %"},
    {"sl2_guitar_fx", kGuitarEffects, "switch", Sound},
    {"sl2_hit_window", kHitWindows, "original", Gameplay},
    {"sl2_sustain_leniency_ms", kSustainLeniencies, "0", Gameplay, " ms"},
    {"sl2_strum_leniency_ms", kLeniencies, "60", Gameplay, " ms"},
    {"sl2_hopo_leniency_ms", kLeniencies, "60", Gameplay, " ms"},
    {"sl2_autoplay", kAutoplayModes, "none", Tools},
    {"sl2_fx_depth_of_field_strength", kBlurStrengths, "100", Effects, " %", "sl2_fx_depth_of_field"},
}};
// A count raised without a row would leave an empty one at the end.
static_assert(!kToggles.back().key.empty() && !kChoices.back().key.empty());

// The default "100" of sl2_highway_scale gives 4. A default absent from the list would give the
// list's size, one past its last index.
int Choice::DefaultIndex() const {
  return static_cast<int>(std::ranges::find(choices, defaultValue) - choices.begin());
}

// With the six perspectives, -1 becomes 0 and 12 becomes 5. The list must not be empty, or the
// upper bound would fall below the lower.
int Choice::Clamp(int index) const { return std::clamp(index, 0, static_cast<int>(choices.size()) - 1); }

std::array<bool, kToggleCount> DefaultToggles() {
  // Starts uninitialised; the table has exactly as many rows, so the transform fills every
  // element.
  std::array<bool, kToggleCount> values;
  std::ranges::transform(kToggles, values.begin(), &Toggle::defaultValue);
  return values;
}

std::array<int, kChoiceCount> DefaultChoices() {
  std::array<int, kChoiceCount> indexes;
  std::ranges::transform(kChoices, indexes.begin(), &Choice::DefaultIndex);
  return indexes;
}

std::optional<std::size_t> GameToggleRow(std::string_view key) { return RowOf(kToggles, key); }

// Searches the choices alone; a switch's key finds nothing here.
std::optional<std::size_t> GameOptionRow(std::string_view key) { return RowOf(kChoices, key); }

bool InGroups(ToggleGroup group, std::span<const ToggleGroup> groups) {
  return std::ranges::find(groups, group) != groups.end();
}

// No groups means no options, so a caller for whom an empty list means "no condition" has to test
// for that first, as IsOffered does.
bool AnyGameOptions(std::span<const ToggleGroup> groups) {
  // Generic because switches and choices are different types that both have a group.
  const auto listed = [&](const auto& option) { return InGroups(option.group, groups); };
  return std::ranges::any_of(kToggles, listed) || std::ranges::any_of(kChoices, listed);
}

}  // namespace launcher::game
