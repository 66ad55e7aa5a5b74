#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Options that hold one value for each controller, as comma-separated "key=value" entries. Keys compare without
// regard to ASCII case, and malformed entries are skipped.
namespace launcher {

enum class InstrumentPart { Guitar, Drums, Vocals };

// The key under which the keyboard appears among the controllers.
inline constexpr std::string_view kKeyboardDeviceKey = "keyboard";

// Of what the C library counts as white space.
[[nodiscard]] std::string_view TrimWhiteSpace(std::string_view text);

// The trimmed values of the key's entries: views into the list.
[[nodiscard]] std::vector<std::string_view> DeviceEntries(std::string_view list, std::string_view key);
// The trimmed value of the key's last entry: a view into the list.
[[nodiscard]] std::optional<std::string_view> FindDeviceEntry(std::string_view list, std::string_view key);
// The list without the key's entries and, unless the value is empty, with a new one at its end.
[[nodiscard]] std::string ReplaceDeviceEntry(std::string_view list, std::string_view key, std::string_view value);
// The same for the calibrations, whose lists keep their malformed entries.
[[nodiscard]] std::string SetListEntry(std::string_view list, std::string_view key, std::string_view value);

// FindDeviceEntry and ReplaceDeviceEntry for gamepad_device_subtypes, where a controller without an entry plays guitar.
[[nodiscard]] InstrumentPart DeviceListValue(std::string_view list, std::string_view key);
[[nodiscard]] std::string SetDeviceListValue(std::string_view list, std::string_view key, InstrumentPart part);

}  // namespace launcher
