#pragma once

#include <optional>
#include <string>
#include <string_view>

// Options that hold one value for each controller, as comma-separated "key=value" entries. Keys compare without
// regard to ASCII case, and malformed entries are skipped.
namespace launcher {

enum class InstrumentPart { Guitar, Drums, Vocals };

// The key under which the keyboard appears among the controllers.
inline constexpr std::string_view kKeyboardDeviceKey = "keyboard";

// The trimmed value of the key's last entry: a view into the list.
[[nodiscard]] std::optional<std::string_view> FindDeviceEntry(std::string_view list, std::string_view key);
// The list without the key's entries and, unless the value is empty, with a new one at its end.
[[nodiscard]] std::string ReplaceDeviceEntry(std::string_view list, std::string_view key, std::string_view value);

// The same two for gamepad_device_subtypes, where a controller without an entry plays guitar.
[[nodiscard]] InstrumentPart DeviceListValue(std::string_view list, std::string_view key);
[[nodiscard]] std::string SetDeviceListValue(std::string_view list, std::string_view key, InstrumentPart part);

}  // namespace launcher
