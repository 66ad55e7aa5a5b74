/*
 * Reads and rewrites option strings that hold values by controller. EntriesOf cuts a list into
 * trimmed views, on which the lookups and ReplaceDeviceEntry are built; SetListEntry walks the
 * pieces itself because it has to keep what EntriesOf drops. Reading takes the last of several
 * entries with one key, while writing removes them all before adding the new one at the end.
 */
#include "launcher/settings/device_list.h"

#include "base/text.h"
#include "launcher/settings/option_map.h"

namespace launcher {
namespace {

// XInput's device subtypes.
constexpr int kGamepadSubtype = 1;
constexpr int kDrumKitSubtype = 8;

// Views into the caller's list, valid only as long as its text. The whole entry is kept so that a
// rewrite preserves its spelling.
struct Entry {
  std::string_view whole;
  std::string_view key;
  std::string_view value;
};

std::vector<Entry> EntriesOf(std::string_view list) {
  std::vector<Entry> entries;
  for (const std::string_view piece : base::Split(list, ',')) {
    // The first equals sign divides the piece: "a=b=5" has the key "a" and the value "b=5".
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    entries.push_back(
        {TrimWhiteSpace(piece), TrimWhiteSpace(piece.substr(0, equals)), TrimWhiteSpace(piece.substr(equals + 1))});
  }
  return entries;
}

}  // namespace

std::string_view TrimWhiteSpace(std::string_view text) { return base::Trim(text, " \t\n\v\f\r"); }

std::vector<std::string_view> DeviceEntries(std::string_view list, std::string_view key) {
  std::vector<std::string_view> values;
  for (const Entry& entry : EntriesOf(list)) {
    if (base::EqualsIgnoringCase(entry.key, key)) values.push_back(entry.value);
  }
  return values;
}

std::optional<std::string_view> FindDeviceEntry(std::string_view list, std::string_view key) {
  const std::vector<std::string_view> values = DeviceEntries(list, key);
  return values.empty() ? std::nullopt : std::optional(values.back());
}

// Setting "keyboard" to "8" in "pad=8, keyboard=1,junk" gives "pad=8,keyboard=8".
std::string ReplaceDeviceEntry(std::string_view list, std::string_view key, std::string_view value) {
  std::string result;
  // Puts a comma before every entry but the first, so that removals leave no stray separators.
  const auto startEntry = [&]() -> std::string& { return result.empty() ? result : result += ','; };
  for (const Entry& entry : EntriesOf(list)) {
    if (!base::EqualsIgnoringCase(entry.key, key)) startEntry().append(entry.whole);
  }
  if (!value.empty()) startEntry().append(key).append("=").append(value);
  return result;
}

std::string SetListEntry(std::string_view list, std::string_view key, std::string_view value) {
  std::string result;
  const auto startEntry = [&]() -> std::string& { return result.empty() ? result : result += ','; };
  for (const std::string_view piece : base::Split(list, ',')) {
    const std::string_view entry = TrimWhiteSpace(piece);
    // The last equals sign divides here, so a key may contain one itself: setting "a=b" to "7" in
    // "a=b=5,junk" gives "junk,a=b=7".
    const std::size_t equals = entry.rfind('=');
    const bool ofKey = equals != entry.npos && base::EqualsIgnoringCase(TrimWhiteSpace(entry.substr(0, equals)), key);
    if (!entry.empty() && !ofKey) startEntry().append(entry);
  }
  if (!value.empty()) startEntry().append(key).append("=").append(value);
  return result;
}

InstrumentPart DeviceListValue(std::string_view list, std::string_view key) {
  const auto subtype = LeadingInteger(FindDeviceEntry(list, key).value_or(""));
  if (subtype == kDrumKitSubtype) return InstrumentPart::Drums;
  // Subtypes other than 8 and 1 count as guitar too.
  return subtype == kGamepadSubtype ? InstrumentPart::Vocals : InstrumentPart::Guitar;
}

std::string SetDeviceListValue(std::string_view list, std::string_view key, InstrumentPart part) {
  // Guitar is stored as the absence of an entry, which the empty value brings about.
  if (part == InstrumentPart::Guitar) return ReplaceDeviceEntry(list, key, "");
  const int subtype = part == InstrumentPart::Drums ? kDrumKitSubtype : kGamepadSubtype;
  return ReplaceDeviceEntry(list, key, std::to_string(subtype));
}

}  // namespace launcher
